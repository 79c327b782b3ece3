#pragma once
// Quick mode's use of the server watch: the server is probed by a watch that
// outlives its stage, so it is also probed while the other stages run; every
// answer wakes the wait, so a passed stage ends at once, and an answer that
// comes during another stage cuts that stage short.
#include <QString>
#include <cstdint>

#include "common/ping_request.h"
#include "sequence/cycle_state.h"
#include "sequence/echo_order.h"
#include "sequence/run_policy.h"

class ProbePort;

// Starts the watch: `order` with the policy's echo interval.
void StartWatch(EchoWorkers& echoes, ProbePort& probes, const RunPolicy& policy, EchoOrder order);

// A server stage takes over the watch that still probes `serverTarget` (the
// server's address as last pinged), or has an answer not yet taken: the step is
// then pending. A watch for another address (the field was edited) is stopped.
bool TakeOverWatch(EchoWorkers& echoes, ProbePort& probes, const IpAddress& serverTarget);

// Whether the watch answered while `stage` (not the server's) ran; remembered
// in `echoes`, so that the stage advances straight to the server stage.
bool WatchCutsStageShort(EchoWorkers& echoes, const RunPolicy& policy, Stage stage, const IpAddress& serverTarget);

// The request `stage`'s echo uses: the watch's for quick's server stage.
PingRequest& StageRequest(EchoWorkers& echoes, const RunPolicy& policy, Stage stage);

// The run is over: the watch stops.
void EndWatch(EchoWorkers& echoes, const RunPolicy& policy);
