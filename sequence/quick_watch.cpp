#include "sequence/quick_watch.h"

#include "probes/address.h"
#include "sequence/ping_step.h"
#include "sequence/probe_port.h"

namespace {

// The address behind the server field as it was last pinged, packed; 0 for none.
uint32_t ServerTargetValue(const CycleState& st) { return ParseIpAddress(st.serverTarget).PackedIPv4(); }

// The watch probes `target` and its answer, if any, has not been taken.
bool WatchServes(const CycleState& st, uint32_t target) {
    return target != 0 && st.watchRequest.address == target && st.watchRequest.stop.load() == 0;
}

}  // namespace

void StartWatch(CycleContext& ctx, const QString& address) {
    CycleState& st = ctx.state;
    st.watchThread = StartEchoWorker(ctx, st.watchRequest, PackIPv4(address), st.policy.watchEchoMs, true, st.wake.wokenMac);
}

bool TakeOverWatch(CycleContext& ctx) {
    CycleState& st = ctx.state;
    PingRequest& watch = st.watchRequest;
    const uint32_t target = ServerTargetValue(st);
    if (WatchServes(st, target) && (ctx.probes.IsThreadRunning(st.watchThread) || watch.result.load() > 0)) {
        st.stepState = StepPending;
        return true;
    }
    if (watch.address != target) watch.stop.store(1);
    return false;
}

bool WatchCutsStageShort(CycleContext& ctx) {
    CycleState& st = ctx.state;
    st.watchAnswered = st.policy.quick && st.stage != StageServer && WatchServes(st, ServerTargetValue(st)) &&
                       st.watchRequest.result.load() > 0;
    return st.watchAnswered;
}

PingRequest& StageRequest(CycleContext& ctx) {
    CycleState& st = ctx.state;
    return st.policy.quick && st.stage == StageServer ? st.watchRequest : st.pingRequest;
}

void EndWatch(CycleContext& ctx) {
    if (ctx.state.policy.quick) ctx.state.watchRequest.stop.store(1);
    if (ctx.state.server.life != nullptr) ctx.state.server.life->stop.store(1);
}
