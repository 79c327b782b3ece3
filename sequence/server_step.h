#pragma once
// The server step's checks beyond the echo, for the check cycle: whether the
// host that answered has the woken MAC, and whether the service port accepts.
// The cycle hands over each look at a pending server step; this decides the
// step, LedServer and the server text, and tells what the user must know once.
#include <QString>
#include <cstdint>
#include <functional>

#include "common/settings.h"
#include "probes/route_lookup.h"
#include "probes/service_probe.h"
#include "sequence/stage.h"

class ProbePort;
class WindowPort;

struct ServerStepContext {
    const Settings& settings;
    ProbePort& probes;
    WindowPort& window;
    // Tells a text once (headless: on standard error); the cycle keeps count.
    std::function<void(const QString&)> report;
    // Shows the server's own word in InfoServer (with the cycle's notices).
    std::function<void(const QString&)> showInfo;
    // Writes the echo's own text the cycle's way (the long one once its
    // look-ups return), which shows `serverWords` or `serverNote` in its place.
    std::function<void(int32_t rttMs)> showEcho;
    // The cycle forgets the address it wrote the long text for.
    std::function<void()> forgetShownText;
    // Shown in place of the ping text while set, and as its second line.
    QString& serverWords;
    QString& serverNote;
};

class ServerStep {
public:
    explicit ServerStep(ServerStepContext ctx) : ctx_(std::move(ctx)) {}

    // A server step has started its echo to `address` (dotted); the step may
    // last `boundMs`; `wokenMac` is the MAC the wake step sent to ("" none).
    void Begin(const QString& address, int32_t boundMs, const QString& wokenMac);

    // Whether this decides the step that Begin started rather than the echo
    // alone: a service port is set, or there is a woken MAC to compare.
    bool Applies() const;

    // One look at the pending step, with the echo's result so far (0: none
    // yet). Gives the step's state: StepPending, StepPassed or StepFailed.
    StepState Look(int32_t rttMs);

    // The deadline passed with the step still pending: shows the outcome.
    // Gives false when the cycle's own failure (red, text emptied) applies.
    bool Fail();

    // Why the last server step did not pass, for a run that gives up
    // ("" when the server simply did not answer).
    QString LastFailure() const { return lastFailure_; }

private:
    bool CheckMac();
    StepState LookAtService(int32_t rttMs, bool deadlinePassed);
    void ShowLed(int image, const QString& why);
    QString Subject() const;
    void ShowWords(const QString& words);

    ServerStepContext ctx_;
    QString address_;
    QString wokenMac_;
    int32_t boundMs_ = 0;
    bool refusedSeen_ = false;  // a refusal in this step: the host is up
    RouteDescription route_;
    bool echoSeen_ = false;   // the echo of this step has been taken
    bool echoSettled_ = false;  // the echo has answered or failed
    bool otherHost_ = false;  // this step's answer came from another MAC
    int32_t rttMs_ = 0;
    ServiceAnswer service_ = ServiceWaiting;
    QString shownWords_;
    int shownLed_ = -1;
    QString lastFailure_;
};
