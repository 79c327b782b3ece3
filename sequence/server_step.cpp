#include "sequence/server_step.h"

#include "common/mac_text.h"
#include "sequence/gadgets.h"
#include "sequence/led_words.h"
#include "sequence/probe_port.h"
#include "sequence/server_checks.h"
#include "sequence/window_port.h"

bool ServerStep::Applies() const {
    return ctx_.settings.servicePort > 0 || IsValidMac(wokenMac_);
}

void ServerStep::Begin(const QString& address, int32_t boundMs, const QString& wokenMac) {
    address_ = address;
    boundMs_ = boundMs;
    wokenMac_ = wokenMac;
    echoSeen_ = false;
    echoSettled_ = false;
    otherHost_ = false;
    refusedSeen_ = false;
    rttMs_ = 0;
    shownWords_.clear();
    ctx_.serverWords.clear();
    route_ = IsValidMac(wokenMac) ? ctx_.probes.DescribeRoute(address) : RouteDescription();
    // Behind a router the neighbour table holds the router's MAC, not the host's.
    const bool routed = IsValidMac(wokenMac) && route_.found && !route_.local && !route_.onLink;
    ctx_.serverNote = routed ? MacUncheckedInfo(route_.gatewayAddress) : QString();
    service_ = ServiceWaiting;
    if (ctx_.settings.servicePort > 0)
        service_ = ctx_.probes.StartServiceTry(address, ctx_.settings.servicePort, boundMs);
}

void ServerStep::ShowLed(int image, const QString& why) {
    // Headless, every LED change is a line; a colour is set once per change.
    if (image == shownLed_ && ctx_.window.LedShows(LedServer, image)) {
        ctx_.window.SetWords(LedServer, LedWords(Subject(), image, why));
        return;
    }
    shownLed_ = image;
    ::ShowLed(ctx_.window, LedServer, image, Subject(), why);
}

QString ServerStep::Subject() const { return LedSubject(LedServer, ctx_.settings.serverAddress, address_); }

void ServerStep::ShowWords(const QString& words) {
    ctx_.serverWords = words;
    if (words == shownWords_) return;
    shownWords_ = words;
    ctx_.showInfo(words);
}

// Gives false when the answer does not count (another host, with `verify`).
bool ServerStep::CheckMac() {
    if (!ctx_.serverNote.isEmpty()) ctx_.report(MacUncheckedWords(address_, route_.gatewayAddress));
    QString answered;
    if (IsValidMac(wokenMac_) && route_.found && route_.onLink) answered = ctx_.probes.NeighbourMac(address_);
    otherHost_ = !answered.isEmpty() && !SameMac(answered, wokenMac_);
    if (!otherHost_) return true;
    const QString words = OtherHostWords(address_, answered, NormalisedMac(wokenMac_));
    ctx_.report(words);
    ShowWords(words);
    if (!ctx_.settings.verifyMac) return true;
    lastFailure_ = QStringLiteral("another host answers at this address (%1)").arg(answered);
    if (ctx_.settings.servicePort > 0) ctx_.probes.EndServiceTry();
    ShowLed(LedRed, lastFailure_);
    return false;
}

StepState ServerStep::Look(int32_t rttMs) {
    echoSettled_ = rttMs != 0;
    const bool fresh = rttMs > 0 && !echoSeen_;
    if (fresh) {
        echoSeen_ = true;
        rttMs_ = rttMs;
    }
    StepState state = StepPending;
    if (fresh && !CheckMac()) {
        state = StepFailed;
    } else if (ctx_.settings.servicePort > 0) {
        state = LookAtService(rttMs_, false);
    } else if (echoSeen_) {
        if (fresh) ShowLed(LedGreen, AnsweredWords(rttMs_));
        lastFailure_.clear();
        state = StepPassed;
    }
    if (fresh) {
        // Written the cycle's way, so its words stand in; and once the right
        // host answers at last, its own text is written again.
        ctx_.showEcho(rttMs);
        if (otherHost_) ctx_.forgetShownText();
    }
    return state;
}

StepState ServerStep::LookAtService(int32_t rttMs, bool deadlinePassed) {
    const int port = ctx_.settings.servicePort;
    if (service_ == ServiceWaiting) service_ = ctx_.probes.PollServiceTry();
    if (service_ == ServiceRefused) refusedSeen_ = true;
    // A try started again after a refusal still stands for that refusal.
    ServiceAnswer shown = service_;
    if (shown != ServiceAccepted && refusedSeen_) shown = ServiceRefused;
    // An accepted connection waits for the echo's own answer (at most its
    // time-out), so that the text shows both.
    if (shown == ServiceAccepted && !echoSettled_ && !deadlinePassed) return StepPending;
    const ServiceVerdict verdict = JudgeService(rttMs, shown, deadlinePassed);
    if (verdict.led >= 0) ShowLed(verdict.led, ServiceWords(rttMs, port, shown));
    if ((!otherHost_ || shown == ServiceAccepted) && (verdict.led >= 0 || shown == ServiceAccepted))
        ShowWords(ServiceWords(rttMs, port, shown));
    const QString portWords = QStringLiteral("port %1 ").arg(port);
    if (shown == ServiceRefused) {
        ctx_.report(address_ + QStringLiteral(": ") + portWords + QStringLiteral("refused"));
        lastFailure_ = portWords + QStringLiteral("refused");
    } else if (deadlinePassed && rttMs > 0) {
        lastFailure_ = QStringLiteral("no answer on port %1").arg(port);
    }
    if (verdict.state == StepPassed) lastFailure_.clear();
    // A refusal or an error may clear up within the step: ask again at the next look.
    if (!deadlinePassed && RetryService(service_))
        service_ = ctx_.probes.StartServiceTry(address_, port, boundMs_);
    return verdict.state;
}

bool ServerStep::Fail() {
    if (ctx_.settings.servicePort <= 0) return false;
    LookAtService(rttMs_, true);
    ctx_.probes.EndServiceTry();
    // Red (nothing showed the host is up) is the cycle's own failure.
    return rttMs_ > 0 || refusedSeen_;
}
