#pragma once
// The wake stage's step: which MAC to wake (typed, or from /etc/ethers), the
// magic packet with the chosen port and password, and in quick mode the
// packet that is due again while the other stages run.
#include <QString>
#include <cstdint>

#include "common/settings.h"
#include "probes/magic_packet.h"
#include "sequence/cycle_output.h"
#include "sequence/cycle_state.h"
#include "sequence/run_policy.h"
#include "sequence/stage.h"

class ProbePort;

// What the wake step reads and writes.
struct WakeStepRun {
    const Settings& settings;  // the MAC, the server, the packet's port and password, `status`
    WakeMemory& wake;
    IpAddress& serverTarget;  // the packet leaves the way the server lies; a typed address sets it
    ProbePort& probes;
    CycleOutput& out;
};

// The wake step: sends the packet, passed whether or not it left; skipped
// when there is no MAC (or password) to send. With `status` a packet that
// could not leave ends the run at once (`stage` incurable). Quick sends
// here only when no packet went out in the last retry time (or what would go
// out has changed): its timer (SendMagicWhenDue) sends the rest.
void RunWakeStep(WakeStepRun& run, const RunPolicy& policy, StepState& step, Stage& stage);

// Quick: ms until the next magic packet is due (at least one per retry
// period, whatever the stages take), or -1 when none is.
int32_t MagicDueInMs(const WakeMemory& wake, const RunPolicy& policy, int32_t retryMs);

// Quick: sends the packet when it is due.
void SendMagicWhenDue(WakeStepRun& run, const RunPolicy& policy, Stage& stage);

// The magic packet to send for `mac` with the settings' port and password.
// A password that is not 4 or 6 bytes written like a MAC, or a password file
// that cannot serve, sets `problem` (without the password, a secret) and
// nothing may be sent.
WakeRequest WakeOrder(const Settings& settings, const MacAddress& mac, QString* problem);
