/*
 * Compares finished sentences with literal strings, so a changed space, comma or line end in the
 * wording fails a test here. Most tests walk a table whose rows pair an input with its full
 * expected text, and the edge cases sit in the same table as the ordinary ones. No clock, window
 * or probe takes part and no state passes between the tests.
 */
#include "sequence/cycle_words.h"

#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

namespace {

// The adapter LED's text: the machine on the first line, then one numbered
// line per address with its MAC (empty when not known).
TEST(AdapterInfoText, ListsTheMachineThenEachAddressWithItsMac) {
    // The first row has no line end after its last address. In the second, the empty machine name
    // and address still keep their separators, hence two leading spaces. The third gives one
    // address and an empty MAC list, so a missing MAC entry must read as an unknown MAC. Its name
    // would be altered if the text were built with chained QString::arg calls, which also fill
    // placeholders in text already inserted.
    const struct {
        AdapterListing listing;
        const char* text;
    } cases[] = {
        {{"mediabox", "192.168.0.5", {"192.168.0.5", "10.0.0.7"}, {"02:00:00:0A:0B:05", ""}},
         "mediabox 192.168.0.5 2 adapter(s)\r\n1 - 192.168.0.5 - 02:00:00:0A:0B:05\r\n2 - 10.0.0.7 - "},
        {{"", "", {}, {}}, "  0 adapter(s)"},
        // A name with a placeholder in it is shown as it is.
        {{"%1box", "", {"10.0.0.1"}, {}}, "%1box  1 adapter(s)\r\n1 - 10.0.0.1 - "},
    };
    for (const auto& c : cases) EXPECT_EQ(AdapterInfoText(c.listing), QString::fromLatin1(c.text));
}

TEST(SecondsText, WritesWholeAndPartSeconds) {
    // Input is in milliseconds. Trailing zeros go (1500 gives 1.5), a single millisecond is not
    // rounded away, and 600000 stays in seconds.
    const std::pair<int32_t, const char*> cases[] = {
        {30000, "30 s"}, {1500, "1.5 s"}, {250, "0.25 s"}, {1, "0.001 s"}, {0, "0 s"}, {600000, "600 s"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(SecondsText(ms), QString::fromLatin1(text)) << ms;
}

TEST(QuotedValue, ShowsControlCharactersInsteadOfSendingThem) {
    EXPECT_EQ(QuotedValue(QStringLiteral("nas")), "'nas'");
    // Control characters, DEL (0x7f) included, become a backslash, x and two lower-case hex
    // digits; a newline is \x0a too. The printable rest of the escape sequence stays.
    EXPECT_EQ(QuotedValue(QString::fromLatin1("a\x1b[2J\x7f\n")), "'a\\x1b[2J\\x7f\\x0a'");
    EXPECT_EQ(QuotedValue(QString()), "''");
}

TEST(ServerWords, SayWhatTheUserMustKnow) {
    EXPECT_EQ(OtherHostWords("198.51.100.2", "02:5A:46:4B:00:07", "02:5A:46:4B:00:02"),
              "198.51.100.2 answers from 02:5A:46:4B:00:07, not the woken 02:5A:46:4B:00:02: "
              "another host has this address?");
    struct Case {
        int32_t rtt;
        ServiceAnswer answer;
        const char* words;
    };
    // Only a round trip above zero counts as a ping answer: 0 and -2 both read as none, and the
    // port's state is still told. No answer and unreachable share one wording.
    const Case cases[] = {
        {1, ServiceWaiting, "ping 1 ms, waiting for port 445"},
        {1, ServiceRefused, "ping 1 ms, port 445 refused"},
        {12, ServiceAccepted, "ping 12 ms, port 445 open"},
        {0, ServiceAccepted, "no ping answer, port 445 open"},
        {-2, ServiceRefused, "no ping answer, port 445 refused"},
        {3, ServiceNoAnswer, "ping 3 ms, no answer on port 445"},
        {3, ServiceUnreachable, "ping 3 ms, no answer on port 445"},
    };
    for (const Case& c : cases) EXPECT_EQ(ServiceWords(c.rtt, 445, c.answer), c.words);
}

TEST(RouteWords, NameInterfaceSourceAndGatewayOrSayThereIsNoRoute) {
    RouteDescription onLink;
    onLink.found = 1;
    onLink.onLink = 1;
    onLink.interfaceName = "eth0";
    onLink.sourceAddress = "198.51.100.1";
    RouteDescription routed = onLink;
    routed.onLink = 0;
    routed.gatewayAddress = "198.51.100.254";
    // Copied from onLink, so its onLink flag is still 1: the local flag must win over it.
    RouteDescription local = onLink;
    local.local = 1;
    local.interfaceName = "lo";
    const RouteDescription none;
    EXPECT_EQ(RouteWords("198.51.100.2", onLink), "to 198.51.100.2 via eth0, from 198.51.100.1");
    EXPECT_EQ(RouteWords("203.0.113.7", routed),
              "to 203.0.113.7 via eth0, from 198.51.100.1, gateway 198.51.100.254");
    EXPECT_EQ(RouteWords("198.51.100.1", local), "198.51.100.1 is this machine");
    EXPECT_EQ(RouteWords("198.51.100.2", none), "no route to 198.51.100.2");
    // Without a route, only a numeric address gets the "no route" sentence; a host name gives no
    // text. An empty target gives none either, even with a route found.
    EXPECT_EQ(RouteWords("nas.local", none), "");
    EXPECT_EQ(RouteWords("", onLink), "");
}

}  // namespace
