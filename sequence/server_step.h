#pragma once
// The server step's checks beyond the echo, for the check cycle: whether the
// host that answered has the woken MAC, and whether the service port accepts.
// The cycle hands over each look at a pending server step; this decides the
// step, LedServer and the server text, and tells what the user must know once.
// Its memory is the run record's `server`.
#include <QString>
#include <cstdint>

#include "sequence/check_cycle.h"
#include "sequence/stage.h"

// A server step has started its echo to `address` (dotted); the step may
// last `boundMs`; `wokenMac` is the MAC the wake step sent to ("" none).
void BeginServerStep(CycleContext& ctx, const QString& address, int32_t boundMs, const QString& wokenMac);

// The default run: once the step's echo has ended unanswered, the waking
// host's first sign of life (a frame from the woken MAC) sends one more
// echo at once, within the step; nothing else of the schedule changes.
void EchoOnSignOfLife(CycleContext& ctx);

// Whether this decides the step that BeginServerStep started rather than the
// echo alone: a service port is set, or there is a woken MAC to compare.
bool ServerStepApplies(const CycleContext& ctx);

// One look at the pending step, with the echo's result so far (0: none
// yet). Gives the step's state: StepPending, StepPassed or StepFailed.
StepState LookAtServerStep(CycleContext& ctx, int32_t rttMs);

// The deadline passed with the step still pending: shows the outcome.
// Gives false when the cycle's own failure (red, text emptied) applies.
bool FailServerStep(CycleContext& ctx);
