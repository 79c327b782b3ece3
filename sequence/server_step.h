#pragma once
// The server step's checks beyond the echo, for the check cycle: whether the
// host that answered has the woken MAC, and whether the service port accepts.
// The cycle hands over each look at a pending server step; this decides the
// step, LedServer and the server text, and tells what the user must know once.
// Its memory is the run record's `server`.
#include <QString>
#include <cstdint>

#include "common/ip_address.h"
#include "common/mac_text.h"
#include "common/ping_request.h"
#include "common/settings.h"
#include "sequence/cycle_output.h"
#include "sequence/cycle_state.h"
#include "sequence/run_policy.h"
#include "sequence/stage.h"

class ProbePort;

// What the server step reads and writes.
struct ServerStepRun {
    ServerStepState& step;
    const Settings& settings;  // the typed server, the service port, verify, the ping time-out
    ProbePort& probes;
    CycleOutput& out;
};

// A server step has started its echo to `address`; the step may last
// `boundMs`; `wokenMac` is the MAC the wake step sent to (not valid: none).
void BeginServerStep(ServerStepRun& run, const RunPolicy& policy, const IpAddress& address, int32_t boundMs,
                     const MacAddress& wokenMac);

// The default run, with the server step pending: once the step's echo has
// ended unanswered, the waking host's first sign of life (a frame from the
// woken MAC) sends one more echo at once, within the step; nothing else of
// the schedule changes.
void EchoOnSignOfLife(ServerStepRun& run, EchoWorkers& echoes);

// Whether this decides the step that BeginServerStep started rather than the
// echo alone: a service port is set, or there is a woken MAC to compare.
bool ServerStepApplies(const ServerStepState& step, const Settings& settings);

struct ServerLook {
    StepState state = StepPending;  // StepPending, StepPassed or StepFailed
    // The echo's answer is new: the caller writes the echo text (the step's
    // words stand in), and for another host forgets what it showed.
    bool fresh = false;
};

// One look at the pending step, with the echo's result so far (0: none yet)
// on `request`, the stage's echo.
ServerLook LookAtServerStep(ServerStepRun& run, const PingRequest& request, int32_t rttMs);

// The deadline passed with the step still pending: shows the outcome.
// Gives false when the cycle's own failure (red, text emptied) applies.
bool FailServerStep(ServerStepRun& run);

// The run is over: the link watch for signs of life stops.
void EndLifeWatch(ServerStepState& step);
