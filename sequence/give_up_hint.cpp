/*
 * Picks one hint from the facts of a failed run, the first case that fits, and decides whether the
 * wait was long enough to give one.
 */
#include "sequence/give_up_hint.h"

#include <QCoreApplication>

namespace {
struct Words {
    Q_DECLARE_TR_FUNCTIONS(GiveUpHint)
};
}  // namespace

QString GiveUpHint(const GiveUpFacts& facts) {
    const RouteDescription& route = facts.route;
    // Comes before the router case: with the link down, nothing gets as far as a router.
    if (route.found && !route.interfaceName.isEmpty() && !facts.carrier)
        return Words::tr("hint: %1 has no carrier (cable or link down), so the packet cannot leave")
            .arg(route.interfaceName);
    if (route.found && !route.gatewayAddress.isEmpty() && !facts.broadcastGiven)
        return Words::tr(
                   "hint: the server is behind the router %1, which a broadcast to 255.255.255.255 does not cross; "
                   "add broadcast with the server's subnet broadcast address (or its own address)")
            .arg(route.gatewayAddress);
    return Words::tr("hint: run `zorbelfink listen` on the server to see whether the packet arrives");
}

bool HintIsDue(int32_t sinceFirstPacketMs, int32_t coldAverageMs) {
    // Strictly longer: with no average, 30000 ms is not due and 30001 is; an average of 12000
    // makes 12001 due.
    return sinceFirstPacketMs > (coldAverageMs > 0 ? coldAverageMs : kFairResumeMs);
}
