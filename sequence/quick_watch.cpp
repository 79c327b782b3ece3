/*
 * Lets one repeating echo worker serve the server stage across stages. Its state lives in
 * EchoWorkers::watch, shared with the worker: a positive result is an answer, and a set stop flag
 * means the watch is ended or its answer taken.
 */
#include "sequence/quick_watch.h"

#include "sequence/probe_port.h"

namespace {

// The watch probes `target` and its answer, if any, has not been taken.
bool WatchServes(const EchoWorkers& echoes, const IpAddress& target) {
    return target.IsValid() && echoes.watch.address == target && echoes.watch.stop.load() == 0;
}

}  // namespace

void StartWatch(EchoWorkers& echoes, ProbePort& probes, const RunPolicy& policy, EchoOrder order) {
    order.repeatMs = policy.watchEchoMs;
    order.wakeMain = true;
    echoes.watchThread = StartEchoWorker(probes, echoes.watch, order);
}

bool TakeOverWatch(EchoWorkers& echoes, ProbePort& probes, const IpAddress& serverTarget) {
    PingRequest& watch = echoes.watch;
    const IpAddress& target = serverTarget;
    // A worker that has ended still counts if it left an answer, which the stage can then take.
    if (WatchServes(echoes, target) && (probes.IsThreadRunning(echoes.watchThread) || watch.result.load() > 0))
        return true;
    // This only asks the worker to stop; StartPingStep sends no new echo while its thread still
    // runs.
    if (watch.address != target) watch.stop.store(1);
    return false;
}

bool WatchCutsStageShort(EchoWorkers& echoes, const RunPolicy& policy, Stage stage, const IpAddress& serverTarget) {
    // Written on every call, so an earlier true does not linger.
    echoes.watchAnswered = policy.quick && stage != StageServer &&
                           WatchServes(echoes, serverTarget) && echoes.watch.result.load() > 0;
    return echoes.watchAnswered;
}

PingRequest& StageRequest(EchoWorkers& echoes, const RunPolicy& policy, Stage stage) {
    return policy.quick && stage == StageServer ? echoes.watch : echoes.ping;
}

void EndWatch(EchoWorkers& echoes, const RunPolicy& policy) {
    if (policy.quick) echoes.watch.stop.store(1);
}
