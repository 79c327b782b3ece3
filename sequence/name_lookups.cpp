#include "sequence/name_lookups.h"

#include "probes/address.h"
#include "sequence/cycle_words.h"
#include "sequence/probe_port.h"

void StartNameLookup(const PingStage& t, NameLookups& lookups, StepState& step, ProbePort& probes,
                     CycleOutput& out) {
    NameLookup& lookup = t.lookup;
    if (lookup.number != 0 && lookup.name != t.address) {
        probes.DropNameLookup(lookup.number);
        lookup.number = 0;
    }
    if (lookup.number == 0) {
        lookup.number = probes.StartNameLookup(t.address);
        lookup.name = t.address;
    }
    if (lookup.number == 0) {
        NameNotResolved(t, lookups, step, out);
        return;
    }
    step = StepPending;
    lookups.resolving = true;
}

QString TakeNameAnswer(const PingStage& t, NameLookups& lookups, StepState& step, ProbePort& probes,
                       CycleOutput& out) {
    if (!lookups.resolving) return QString();
    NameLookup& lookup = t.lookup;
    QString address;
    const int answer = probes.NameLookupAnswer(lookup.number, &address);
    if (answer == 0) return QString();
    lookup.number = 0;
    lookups.resolving = false;
    if (answer < 0 || !IsValidIPv4(address)) {
        NameNotResolved(t, lookups, step, out);
        return QString();
    }
    return address;
}

void NameNotResolved(const PingStage& t, NameLookups& lookups, StepState& step, CycleOutput& out) {
    lookups.resolving = false;
    t.target.clear();
    t.shownAddress.clear();
    ShowStageLed(out, t, LedRed, UnresolvedInfo(t.address));
    ShowInfo(out, t.info, UnresolvedInfo(t.address));
    ReportOnce(out, UnresolvedWords(t.role, t.address));
    step = StepFailed;
}

void DropNameLookups(NameLookups& lookups, ProbePort& probes) {
    for (NameLookup* lookup : {&lookups.router, &lookups.server}) {
        if (lookup->number != 0) probes.DropNameLookup(lookup->number);
    }
}
