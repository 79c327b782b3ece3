#pragma once
// The router and the server stages' host-name look-ups: a typed name is
// resolved off the main thread before its echo is sent.
#include "sequence/check_cycle.h"
#include "sequence/cycle_output.h"

// The step is pending until the name and then the echo have answered.
// A look-up of the last stage that is still running, or has answered
// since, is taken up (a slow name service would otherwise never finish
// one); else the name is looked up afresh, so a changed address is followed.
void StartNameLookup(CycleContext& ctx, const PingStage& target);

// Takes the current stage's answer, if it has come: pings what the name
// resolved to, or fails the step.
void TakeNameAnswer(CycleContext& ctx);

// A sleeping host's mDNS name resolves only once it is awake, so this is a
// failed step that is tried again, not an invalid entry.
void NameNotResolved(CycleContext& ctx, const PingStage& target);

// The run is over: no answer is wanted any more.
void DropNameLookups(CycleContext& ctx);
