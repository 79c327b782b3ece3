#pragma once
// The router and the server stages' step: the echo to the typed address (or
// to what its host name resolves to), its answer, and the texts it writes.
#include <QString>
#include <cstdint>

#include "common/ip_address.h"
#include "common/mac_text.h"
#include "common/settings.h"
#include "sequence/cycle_output.h"
#include "sequence/cycle_state.h"
#include "sequence/run_policy.h"
#include "sequence/server_step.h"
#include "sequence/stage.h"

class ProbePort;

// What the router or the server stage's step reads and writes.
struct PingStepRun {
    const Settings& settings;  // the retry time, the ping time-out, configuration mode
    const RunPolicy& policy;
    bool slow;    // the run's slow mode: long texts
    Stage stage;  // StageRouter or StageServer
    StepState& step;
    ProbedTarget& target;  // the stage's target
    bool& resolving;       // the step waits for the target's name look-up
    EchoWorkers& echoes;
    ServerStepRun server;      // the server stage's checks beyond the echo
    const MacAddress& wokenMac;  // the MAC the last magic packet went to (none: not valid)
    QString& targetProblem;    // why the server's address cannot be another host
    ProbePort& probes;
    CycleOutput& out;          // also the long texts, which the output's record holds
};

// Starts the stage's echo: pending; failed while the last echo has not come
// back; skipped (white or yellow, with the reason) for an empty or invalid
// address. A host name is looked up first.
void StartPingStep(PingStepRun& run);

// Pings an address for the stage (typed, or what a name resolved to).
void PingTarget(PingStepRun& run, const IpAddress& address);

// Takes the name look-up's answer, if it has come, and pings what the name
// resolved to; a failed look-up fails the step.
void TakeResolvedName(PingStepRun& run);

// Takes the pending echo's answer, if any: LED, text and step state.
void TakePingAnswer(PingStepRun& run);
