#pragma once
// One echo worker's order: where the echoes go, how often, and which MAC the
// answer should come from. Shared by the stages' echo, quick's watch and the
// echo a sign of life brings forward.
#include <QString>
#include <cstdint>

#include "common/ip_address.h"
#include "common/mac_text.h"
#include "common/ping_request.h"

class ProbePort;

struct EchoOrder {
    IpAddress address;
    int32_t timeoutMs = 0;
    int32_t repeatMs = 0;   // 0: one echo
    bool wakeMain = false;  // the answer ends the main thread's wait
    MacAddress mac;         // the woken MAC for an echo to the server, else none
};

// Starts a ping worker on `request`, which no worker may be using. Gives the
// worker's thread number, or 0.
int StartEchoWorker(ProbePort& probes, PingRequest& request, const EchoOrder& order);
