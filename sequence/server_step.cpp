#include "sequence/server_step.h"

#include <algorithm>
#include <memory>

#include "common/mac_text.h"
#include "common/tick.h"
#include "sequence/cycle_words.h"
#include "sequence/echo_order.h"
#include "sequence/gadgets.h"
#include "sequence/led_words.h"
#include "sequence/probe_port.h"
#include "sequence/server_verdicts.h"
#include "sequence/run_events.h"

namespace {

// The default run watches the woken host's link between its echoes, one
// watch for the run while the server and the MAC stay the same.
void WatchForSignsOfLife(ServerStepRun& run) {
    ServerStepState& step = run.step;
    const MacAddress& mac = step.wokenMac;
    const IpAddress& address = step.address;
    std::shared_ptr<LifeRequest>& life = step.life;
    if (life != nullptr && life->address == address && life->mac.bytes == mac.bytes) return;
    if (life != nullptr) life->stop.store(1);
    life.reset();
    if (!mac.IsDevice() || !address.IsValid() || !step.route.onLink) return;
    auto request = std::make_shared<LifeRequest>();
    request->address = address;
    request->mac = mac;
    if (run.probes.StartLifeWatch(request)) life = request;
}

void ShowServerLed(ServerStepRun& run, int image, const QString& why) {
    ServerStepState& step = run.step;
    ShowLed(run.out, LedServer, image, LedSubject(LedServer, run.settings.serverAddress, step.address.typed), why);
}

// The server's own word in InfoServer (with the cycle's notices).
void ShowServerWords(ServerStepRun& run, const QString& words) {
    ServerStepState& step = run.step;
    step.words = words;
    if (words == step.shownWords) return;
    step.shownWords = words;
    run.out.state.shown.serverLead = words;
    run.out.state.shown.infoTexts[InfoServer] = words;
    run.out.events.ShowText(RoleServer, words);
}

// Gives false when the answer does not count (another host, with `verify`).
bool CheckMac(ServerStepRun& run, const PingRequest& request) {
    ServerStepState& step = run.step;
    const Settings& s = run.settings;
    if (!step.note.isEmpty()) ReportOnce(run.out, MacUncheckedWords(step.address.typed, step.route.gatewayAddress));
    MacAddress answered;
    if (step.wokenMac.valid && step.route.found && step.route.onLink) {
        // The answer's own frame, where the link was watched; else what the
        // neighbour table holds (which a forger on the link can fill too).
        answered = UnpackMac(request.replyMac.load());
        if (!answered.valid) answered = run.probes.NeighbourMac(step.address);
    }
    step.otherHost = answered.valid && answered != step.wokenMac;
    if (!step.otherHost) return true;
    const QString words = OtherHostWords(step.address.typed, answered.Text(), step.wokenMac.Text());
    ReportOnce(run.out, words);
    ShowServerWords(run, words);
    if (!s.verifyMac) return true;
    step.lastFailure = OtherHostFailure(answered.Text());
    if (s.servicePort > 0) run.probes.EndServiceTry();
    ShowServerLed(run, LedRed, step.lastFailure);
    return false;
}

StepState LookAtService(ServerStepRun& run, int32_t rttMs, bool deadlinePassed) {
    ServerStepState& step = run.step;
    const int port = run.settings.servicePort;
    if (step.service == ServiceWaiting) step.service = run.probes.PollServiceTry();
    if (step.service == ServiceRefused) step.refusedSeen = true;
    // A try started again after a refusal still stands for that refusal.
    ServiceAnswer shown = step.service;
    if (shown != ServiceAccepted && step.refusedSeen) shown = ServiceRefused;
    // An accepted connection waits for the echo's own answer (at most its
    // time-out), so that the text shows both.
    if (shown == ServiceAccepted && !step.echoSettled && !deadlinePassed) return StepPending;
    const ServiceVerdict verdict = JudgeService(rttMs, shown, deadlinePassed);
    if (verdict.led >= 0) ShowServerLed(run, verdict.led, ServiceWords(rttMs, port, shown));
    if ((!step.otherHost || shown == ServiceAccepted) && (verdict.led >= 0 || shown == ServiceAccepted))
        ShowServerWords(run, ServiceWords(rttMs, port, shown));
    if (shown == ServiceRefused) {
        const QString refused = PortRefusedWords(port);
        ReportOnce(run.out, step.address.typed + QStringLiteral(": ") + refused);
        step.lastFailure = refused;
    } else if (deadlinePassed && rttMs > 0) {
        step.lastFailure = NoAnswerOnPortWords(port);
    }
    if (verdict.state == StepPassed) step.lastFailure.clear();
    // A refusal or an error may clear up within the step: ask again at the next look.
    if (!deadlinePassed && RetryService(step.service))
        step.service = run.probes.StartServiceTry(step.address, port, step.boundMs);
    return verdict.state;
}

}  // namespace

bool ServerStepApplies(const ServerStepState& step, const Settings& settings) {
    return settings.servicePort > 0 || step.wokenMac.valid;
}

void BeginServerStep(ServerStepRun& run, const RunPolicy& policy, const IpAddress& address, int32_t boundMs,
                     const MacAddress& wokenMac) {
    ServerStepState& step = run.step;
    step.address = address;
    step.boundMs = boundMs;
    step.wokenMac = wokenMac;
    step.echoSeen = false;
    step.echoSettled = false;
    step.otherHost = false;
    step.refusedSeen = false;
    step.rttMs = 0;
    step.shownWords.clear();
    step.words.clear();
    step.route = wokenMac.valid ? run.probes.DescribeRoute(address) : RouteDescription();
    // Behind a router the neighbour table holds the router's MAC, not the host's.
    const bool routed = wokenMac.valid && step.route.found && !step.route.local && !step.route.onLink;
    step.note = routed ? MacUncheckedInfo(step.route.gatewayAddress) : QString();
    step.service = ServiceWaiting;
    if (run.settings.servicePort > 0)
        step.service = run.probes.StartServiceTry(address, run.settings.servicePort, boundMs);
    if (policy.watchesLife) WatchForSignsOfLife(run);
    step.signsAtEcho = step.life != nullptr ? step.life->signs.load() : 0;
    step.lastEchoTick = TickNow();
}

int32_t EchoOnSignOfLife(ServerStepRun& run, EchoWorkers& echoes, int32_t deadline) {
    ServerStepState& step = run.step;
    if (step.life == nullptr) return -1;
    const int32_t signs = step.life->signs.load();
    if (signs == step.signsAtEcho) return -1;
    // Only once the latest echo has ended unanswered: an answer is the step's, not a sign.
    if (run.probes.IsThreadRunning(echoes.pingThread) || echoes.ping.result.load() >= 0) return -1;
    const int32_t now = TickNow();
    const int32_t gapLeft = TickElapsed(TickAdd(step.lastEchoTick, kLifeEchoGapMs), now);
    if (gapLeft > 0) return gapLeft;
    const int32_t timeoutMs = run.settings.pingTimeoutMs;
    if (TickPassed(TickAdd(now, timeoutMs), deadline)) return -1;
    step.signsAtEcho = signs;
    step.lastEchoTick = now;
    const EchoOrder order{step.address, timeoutMs, 0, true, step.wokenMac};
    echoes.pingThread = StartEchoWorker(run.probes, echoes.ping, order);
    return -1;
}

namespace {

// With `verify`, an ARP answer for the server's address from another MAC is
// told: the link watch keeps its echoes on the woken MAC, but whoever sent
// it may hold the address in this machine's neighbour table.
void TellOtherArp(ServerStepRun& run, const PingRequest& request) {
    const ServerStepState& step = run.step;
    if (!run.settings.verifyMac || !step.wokenMac.valid || !step.route.onLink) return;
    const MacAddress other = UnpackMac(request.arpOtherMac.load());
    if (!other.valid || other == step.wokenMac) return;
    ReportOnce(run.out, OtherArpWords(step.address.typed, other.Text(), step.wokenMac.Text()));
}

}  // namespace

ServerLook LookAtServerStep(ServerStepRun& run, const PingRequest& request, int32_t rttMs) {
    ServerStepState& step = run.step;
    TellOtherArp(run, request);
    step.echoSettled = rttMs != 0;
    const bool fresh = rttMs > 0 && !step.echoSeen;
    if (fresh) {
        step.echoSeen = true;
        step.rttMs = rttMs;
    }
    ServerLook look;
    look.fresh = fresh;
    if (fresh && !CheckMac(run, request)) {
        look.state = StepFailed;
    } else if (run.settings.servicePort > 0) {
        look.state = LookAtService(run, step.rttMs, false);
    } else if (step.echoSeen) {
        if (fresh) ShowServerLed(run, LedGreen, AnsweredWords(step.rttMs));
        step.lastFailure.clear();
        look.state = StepPassed;
    }
    return look;
}

bool FailServerStep(ServerStepRun& run) {
    if (run.settings.servicePort <= 0) return false;
    ServerStepState& step = run.step;
    LookAtService(run, step.rttMs, true);
    run.probes.EndServiceTry();
    // Red (nothing showed the host is up) is the cycle's own failure.
    return step.rttMs > 0 || step.refusedSeen;
}

void EndLifeWatch(ServerStepState& step) {
    if (step.life != nullptr) step.life->stop.store(1);
}
