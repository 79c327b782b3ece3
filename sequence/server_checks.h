#pragma once
// What the server step checks beyond the echo, and the words it shows: the
// MAC that answered at the server's address against the woken one, the
// service port's TCP answer, and the way the packet and the pings leave.
#include <QString>
#include <cstdint>

#include "common/settings.h"
#include "probes/magic_packet.h"
#include "probes/route_lookup.h"
#include "probes/service_probe.h"
#include "sequence/stage.h"

// 1 when both texts hold the same six hex pairs (separators and case aside).
int SameMac(const QString& first, const QString& second);

// "198.51.100.2 answers from 02:5A:46:4B:00:07, not the woken
// 02:5A:46:4B:00:02: another host has this address?"
QString OtherHostWords(const QString& address, const QString& answeredMac, const QString& wokenMac);

// Said once when the server is reached through a gateway, and the server
// text's line for it: "MAC not checked: behind the router 198.51.100.254".
QString MacUncheckedWords(const QString& address, const QString& gateway);
QString MacUncheckedInfo(const QString& gateway);

// A run that gives up on a host that answered but did not count:
// "server 198.51.100.2: port 445 refused, giving up after 30 s".
QString GiveUpWhyWords(const QString& server, int32_t timeoutMs, const QString& why);

// The echo and the port together: "ping 1 ms, waiting for port 445",
// "ping 1 ms, port 445 refused", "no ping answer, port 445 open", ...
QString ServiceWords(int32_t rttMs, int port, ServiceAnswer answer);

// "to 198.51.100.2 via eth0, from 198.51.100.1" (", gateway ..." behind a
// router), "198.51.100.1 is this machine", "no route to 198.51.100.2"; ""
// for an address that is not valid.
QString RouteWords(const QString& address, const RouteDescription& route);

// The magic packet to send for `mac` with the settings' port and password.
// A password that is not 4 or 6 bytes written like a MAC sets `problem`
// (without the password, a secret) and nothing may be sent.
WakeRequest WakeOrder(const Settings& settings, const QString& mac, QString* problem);

struct ServiceVerdict {
    StepState state = StepPending;
    int led = -1;  // the LED image to show, -1 for no change
};

// The server step with a service port: it passes only on an accepted
// connection. A refusal (or an echo without the port) means the host is up
// and its service is not: yellow. At the deadline a step still waiting fails,
// yellow when the host showed it is up, else red.
ServiceVerdict JudgeService(int32_t rttMs, ServiceAnswer answer, bool deadlinePassed);

// Whether a try that has settled without acceptance is started again before
// the deadline: a refusal or an error may clear up within the stage.
bool RetryService(ServiceAnswer answer);
