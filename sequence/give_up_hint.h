#pragma once
// The one hint a run adds when it gives up on the server: what the sender
// knows of the way to it, picked from facts alone.
#include <QString>
#include <cstdint>

#include "probes/route_lookup.h"

struct GiveUpFacts {
    RouteDescription route;     // the way to the server; found = 0 when unknown
    bool carrier = true;        // the route's interface has a carrier
    bool broadcastGiven = false;  // `broadcast` already sends past the router
};

// Behind a router (and no `broadcast`): the limited broadcast does not cross
// it. An interface without carrier: nothing leaves. Otherwise the server
// itself is to be asked.
QString GiveUpHint(const GiveUpFacts& facts);

// A silent server is no reason for a hint before the run has waited longer
// than a normal resume (5-20 s): the history's cold average for the server
// when there is one (`coldAverageMs` > 0), else kFairResumeMs, counted from
// the first magic packet. At the give-up the hint is always due.
constexpr int32_t kFairResumeMs = 30000;
bool HintIsDue(int32_t sinceFirstPacketMs, int32_t coldAverageMs);
