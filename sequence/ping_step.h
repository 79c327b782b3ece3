#pragma once
// The router and the server stages' step: the echo to the typed address (or
// to what its host name resolves to), its answer, and the texts it writes.
#include <QString>
#include <cstdint>

#include "common/ping_request.h"
#include "sequence/check_cycle.h"
#include "sequence/cycle_output.h"

// Starts the stage's echo: pending; failed while the last echo has not come
// back; skipped (white or yellow, with the reason) for an empty or invalid
// address. A host name is looked up first.
void StartPingStep(CycleContext& ctx);

// Pings a dotted address for the current stage (a name has resolved to it).
void PingTarget(CycleContext& ctx, const QString& address);

// Starts a ping worker on `request`; the main thread writes the request only
// while no worker uses it. Gives the worker's thread number, or 0. `mac` is
// the woken MAC for an echo to the server, else "".
int StartEchoWorker(CycleContext& ctx, PingRequest& request, uint32_t address, int32_t repeatMs, bool wakeMain,
                    const QString& mac = QString());

// Takes the pending echo's answer, if any: LED, text and step state.
void TakePingAnswer(CycleContext& ctx);

// The echo's own text: the short one at once, the long one once its
// look-ups have returned; not again for an address already shown.
void WriteEchoText(CycleContext& ctx, PingStage& target, int32_t rttMs);
