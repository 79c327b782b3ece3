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

// A server step begins beside its echo to `address` (in the default run just
// before it, so that the link is watched when the echo leaves); the step may
// last `boundMs`; `wokenMac` is the MAC the wake step sent to (not valid: none).
void BeginServerStep(ServerStepRun& run, const RunPolicy& policy, const IpAddress& address, int32_t boundMs,
                     const MacAddress& wokenMac);

// A sign of life brings an echo forward at most this often, counted from
// the step's latest echo: a host coming up sends a burst of frames.
constexpr int32_t kLifeEchoGapMs = 250;

// The default run, with the server step pending: a sign of life (a frame
// from the woken MAC) seen since the step's latest echo went out sends one
// more echo at once, once that echo has ended unanswered (one worker at a
// time) and kLifeEchoGapMs after it; nothing else of the schedule changes.
// No echo is brought forward that could still be out at `deadline`, the
// stage's end: the next stage's echo would find the worker busy. Gives the
// ms until a sign held back by the gap may send its echo, else -1.
int32_t EchoOnSignOfLife(ServerStepRun& run, EchoWorkers& echoes, int32_t deadline);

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
