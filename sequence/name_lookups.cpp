/*
 * Resolves a typed host name without blocking the cycle. StartNameLookup sets the step pending,
 * TakeNameAnswer polls until an answer comes, and then either the address is pinged or
 * NameNotResolved fails the step. Router and server each have their own look-up, chosen by the
 * current stage; number 0 means none is running.
 */
#include "sequence/name_lookups.h"

#include "probes/address.h"
#include "sequence/cycle_words.h"
#include "sequence/ping_step.h"
#include "sequence/probe_port.h"

namespace {

NameLookup& LookupOfStage(CycleState& st) {
    return st.stage == StageRouter ? st.lookups.router : st.lookups.server;
}

}  // namespace

void StartNameLookup(CycleContext& ctx, const PingStage& t) {
    CycleState& st = ctx.state;
    NameLookup& lookup = LookupOfStage(st);
    // A look-up for another name is dropped, as its answer would be taken for the new name. One
    // for the same name is kept and waited for again.
    if (lookup.number != 0 && lookup.name != t.address) {
        ctx.probes.DropNameLookup(lookup.number);
        lookup.number = 0;
    }
    if (lookup.number == 0) {
        lookup.number = ctx.probes.StartNameLookup(t.address);
        lookup.name = t.address;
    }
    // Still 0 after the start means that no look-up could be begun, so the step fails at once.
    if (lookup.number == 0) {
        NameNotResolved(ctx, t);
        return;
    }
    st.stepState = StepPending;
    st.lookups.resolving = true;
}

void TakeNameAnswer(CycleContext& ctx) {
    CycleState& st = ctx.state;
    if (!st.lookups.resolving) return;
    NameLookup& lookup = LookupOfStage(st);
    QString address;
    const int answer = ctx.probes.NameLookupAnswer(lookup.number, &address);
    // 0 means no answer yet, and the step stays pending. A negative answer, or an address that is
    // not valid IPv4, counts as unresolved.
    if (answer == 0) return;
    lookup.number = 0;
    st.lookups.resolving = false;
    PingStage t = StageTargets(ctx);
    if (answer < 0 || !IsValidIPv4(address)) {
        NameNotResolved(ctx, t);
        return;
    }
    t.target = address;
    PingTarget(ctx, address);  // no worker runs: none did when the stage began
}

void NameNotResolved(CycleContext& ctx, const PingStage& t) {
    ctx.state.lookups.resolving = false;
    // Forgets the earlier address, so that a failed name does not leave an old target in use.
    t.target.clear();
    t.shownAddress.clear();
    ShowStageLed(ctx, t, LedRed, UnresolvedInfo(t.address));
    ShowInfo(ctx, t.info, UnresolvedInfo(t.address));
    ReportOnce(ctx, UnresolvedWords(t.role, t.address));
    ctx.state.stepState = StepFailed;
}

void DropNameLookups(CycleContext& ctx) {
    // Goes through both stages, because a look-up may still be running for the one that is not
    // current.
    for (NameLookup* lookup : {&ctx.state.lookups.router, &ctx.state.lookups.server}) {
        if (lookup->number != 0) ctx.probes.DropNameLookup(lookup->number);
    }
}
