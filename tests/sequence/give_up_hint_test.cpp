#include "sequence/give_up_hint.h"

#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

namespace {

TEST(GiveUpHint, PicksOneHintFromWhatTheSenderKnows) {
    RouteDescription onLink;
    onLink.found = onLink.onLink = 1;
    onLink.interfaceName = QStringLiteral("eth0");
    RouteDescription routed = onLink;
    routed.onLink = 0;
    routed.gatewayAddress = QStringLiteral("192.0.2.1");
    const QString listen = "hint: run `zorbelfink listen` on the server to see whether the packet arrives";
    const QString router = "hint: the server is behind the router 192.0.2.1, which a broadcast to 255.255.255.255 "
                           "does not cross; add broadcast with the server's subnet broadcast address (or its own "
                           "address)";
    const QString carrier = "hint: eth0 has no carrier (cable or link down), so the packet cannot leave";
    struct Case {
        const char* name;
        GiveUpFacts facts;
        QString hint;
    };
    const Case cases[] = {
        {"on the link", {onLink, true, false}, listen},
        {"behind the router", {routed, true, false}, router},
        {"behind the router, broadcast given", {routed, true, true}, listen},
        // nothing leaves at all: that comes before the way it would take
        {"no carrier", {onLink, false, false}, carrier},
        {"no carrier, behind the router", {routed, false, false}, carrier},
        {"no route known", {RouteDescription(), false, false}, listen},
    };
    for (const Case& c : cases) EXPECT_EQ(GiveUpHint(c.facts), c.hint) << c.name;
}

}  // namespace
