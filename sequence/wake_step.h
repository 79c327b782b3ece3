#pragma once
// The wake stage's step: which MAC to wake (typed, or from /etc/ethers), the
// magic packet with the chosen port and password, and in quick mode the
// packet that is due again while the other stages run.
#include <QString>
#include <cstdint>

#include "common/settings.h"
#include "probes/magic_packet.h"
#include "sequence/check_cycle.h"

// The wake step: sends the packet, passed whether or not it left; skipped
// when there is no MAC (or password) to send. With `status` a packet that
// could not leave ends the run at once.
void RunWakeStep(CycleContext& ctx);

// Quick: ms until the next magic packet is due (at least one per retry
// period, whatever the stages take), or -1 when none is.
int32_t MagicDueInMs(const CycleContext& ctx);

// Quick: sends the packet when it is due.
void SendMagicWhenDue(CycleContext& ctx);

// The magic packet to send for `mac` with the settings' port and password.
// A password that is not 4 or 6 bytes written like a MAC, or a password file
// that cannot serve, sets `problem` (without the password, a secret) and
// nothing may be sent.
WakeRequest WakeOrder(const Settings& settings, const QString& mac, QString* problem);
