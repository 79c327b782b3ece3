#pragma once
// Quick mode's use of the server watch: the server is probed by a watch that
// outlives its stage, so it is also probed while the other stages run; every
// answer wakes the wait, so a passed stage ends at once, and an answer that
// comes during another stage cuts that stage short.
#include <QString>
#include <cstdint>

#include "common/ping_request.h"
#include "sequence/check_cycle.h"
#include "sequence/run_policy.h"

// Starts the watch on a dotted address.
void StartWatch(CycleContext& ctx, const QString& address);

// A server stage takes over the watch that still probes the server's
// address, or has an answer not yet taken: the step is then pending. A watch
// for another address (the field was edited) is stopped.
bool TakeOverWatch(CycleContext& ctx);

// Whether the watch answered while another stage ran; remembered in the run
// record, so that the stage advances straight to the server stage.
bool WatchCutsStageShort(CycleContext& ctx);

// The request the current stage's echo uses: the watch's for quick's server stage.
PingRequest& StageRequest(CycleContext& ctx);

// The run is over: the watch stops.
void EndWatch(CycleContext& ctx);
