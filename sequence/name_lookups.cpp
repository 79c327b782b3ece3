/*
 * Keeps at most one look-up per target, numbered in its `lookup`, where 0 means none.
 * StartNameLookup begins or rejoins it, and TakeNameAnswer polls it without blocking while
 * `resolving` is set. Failures from both end in NameNotResolved.
 */
#include "sequence/name_lookups.h"

#include "sequence/cycle_words.h"
#include "sequence/probe_port.h"

void StartNameLookup(ProbedTarget& t, bool& resolving, StepState& step, ProbePort& probes,
                     CycleOutput& out) {
    NameLookup& lookup = t.lookup;
    // A running look-up is only rejoined for the same name; after an edit its answer would belong
    // to the old one.
    if (lookup.number != 0 && lookup.name != t.typed) {
        probes.DropNameLookup(lookup.number);
        lookup.number = 0;
    }
    if (lookup.number == 0) {
        lookup.number = probes.StartNameLookup(t.typed);
        lookup.name = t.typed;
    }
    if (lookup.number == 0) {
        NameNotResolved(t, resolving, step, out);
        return;
    }
    step = StepPending;
    resolving = true;
}

IpAddress TakeNameAnswer(ProbedTarget& t, bool& resolving, StepState& step, ProbePort& probes,
                         CycleOutput& out) {
    if (!resolving) return IpAddress();
    NameLookup& lookup = t.lookup;
    IpAddress address;
    const int answer = probes.NameLookupAnswer(lookup.number, &address);
    if (answer == 0) return IpAddress();
    // Cleared for success and failure alike, so the next stage looks the name up afresh.
    lookup.number = 0;
    resolving = false;
    // A finished look-up without an address answers 1 with an invalid address, so both values are
    // checked.
    if (answer < 0 || !address.IsValid()) {
        NameNotResolved(t, resolving, step, out);
        return IpAddress();
    }
    return address;
}

void NameNotResolved(ProbedTarget& t, bool& resolving, StepState& step, CycleOutput& out) {
    resolving = false;
    t.resolved = IpAddress();
    // With nothing remembered as shown, the next answered ping writes its text again, and a long
    // text still due is dropped.
    t.shown.clear();
    ShowStageLed(out, t, LedRed, UnresolvedInfo(t.typed));
    ShowInfo(out, TargetInfo(t), UnresolvedInfo(t.typed));
    ReportOnce(out, UnresolvedWords(TargetRoleWord(t), t.typed));
    step = StepFailed;
}

void DropNameLookup(ProbedTarget& target, ProbePort& probes) {
    if (target.lookup.number != 0) probes.DropNameLookup(target.lookup.number);
}
