#pragma once
// The router and the server stages' host-name look-ups: a typed name is
// resolved off the main thread before its echo is sent.
#include <QString>

#include "sequence/cycle_output.h"
#include "sequence/cycle_state.h"
#include "sequence/stage.h"

class ProbePort;

// The step is pending until the name and then the echo have answered.
// A look-up of the last stage that is still running, or has answered
// since, is taken up (a slow name service would otherwise never finish
// one); else the name is looked up afresh, so a changed address is followed.
void StartNameLookup(ProbedTarget& target, bool& resolving, StepState& step, ProbePort& probes,
                     CycleOutput& out);

// Takes the stage's answer, if it has come: gives the address the name
// resolved to, which the caller pings; not valid while there is none, and a
// failed look-up fails the step.
IpAddress TakeNameAnswer(ProbedTarget& target, bool& resolving, StepState& step, ProbePort& probes,
                         CycleOutput& out);

// A sleeping host's mDNS name resolves only once it is awake, so this is a
// failed step that is tried again, not an invalid entry.
void NameNotResolved(ProbedTarget& target, bool& resolving, StepState& step, CycleOutput& out);

// The run is over: no answer is wanted any more.
void DropNameLookup(ProbedTarget& target, ProbePort& probes);
