/*
 * Pins the exact wording of listen's output: the line for one sighting, the line for a summary and
 * the lines that tell the plan. The tests fill the structs by hand and compare whole strings, so a
 * changed comma or space fails them. Times go in as ready text, so the results do not depend on a
 * clock.
 */
#include "sequence/listen_words.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/qstring_print.h"

namespace {

TEST(ListenWords, SightingSaysWhomThePacketIsForAndHowItCame) {
    LinkFacts lo;
    lo.name = QStringLiteral("lo");
    LinkFacts eth0;
    eth0.name = QStringLiteral("eth0");
    eth0.mac = QStringLiteral("02:5E:10:00:00:02");
    LinkFacts wlan0;
    wlan0.name = QStringLiteral("wlan0");
    wlan0.mac = QStringLiteral("02:5E:10:00:00:03");
    const QList<LinkFacts> links = {lo, eth0, wlan0};
    struct Case {
        // Filled by position: interface, sender MAC, sender address, UDP port, target MAC,
        // password length. Port -1 gives the EtherType wording, and length 0 leaves out the
        // SecureOn part.
        MagicSighting s;
        const char* line;
    };
    // The first target is in lower case but must match eth0's upper-case MAC, and is printed as it
    // came.
    const Case cases[] = {
        {{"eth0", "02:5E:10:00:00:01", "198.51.100.1", 9, "02:5e:10:00:00:02", 0},
         "12:00:00.000 eth0: magic packet for 02:5e:10:00:00:02, for this machine (eth0), from 02:5E:10:00:00:01 "
         "198.51.100.1 to UDP port 9"},
        // arriving on one link for another link's MAC is still this machine
        {{"eth0", "02:5E:10:00:00:01", "", -1, "02:5E:10:00:00:03", 6},
         "12:00:00.000 eth0: magic packet for 02:5E:10:00:00:03, for this machine (wlan0), from 02:5E:10:00:00:01 "
         "as EtherType 0x0842, SecureOn password of 6 bytes"},
        {{"eth0", "", "198.51.100.1", 40000, "02:5E:10:00:00:09", 4},
         "12:00:00.000 eth0: magic packet for 02:5E:10:00:00:09, for another MAC, from 198.51.100.1 (MAC not seen) "
         "to UDP port 40000, SecureOn password of 4 bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(SightingLine(QStringLiteral("12:00:00.000"), c.s, links), c.line);
}

TEST(ListenWords, SummaryNamesOneMacOrCountsThem) {
    ListenSummary one;
    one.packets = 5321;
    one.targets = {"02:5E:10:00:00:02"};
    // Each whole string counts as a sender: the first two share a MAC but differ in address, and
    // the third has no MAC before its space, which makes 3.
    one.senders = {"02:5E:10:00:00:01 198.51.100.1", "02:5E:10:00:00:01 198.51.100.11", " 198.51.100.12"};
    EXPECT_EQ(SummaryLine(QStringLiteral("12:00:01.000"), one),
              QString::fromUtf8("12:00:01.000 \u2026 5321 more magic packet(s) for 02:5E:10:00:00:02, from 3 sender(s)"));
    ListenSummary two = one;
    two.packets = 21;
    // With a second target the line gives "2 MACs" instead of an address.
    two.targets.insert("02:5E:10:00:00:09");
    two.senders = {"02:5E:10:00:00:01 198.51.100.1"};
    EXPECT_EQ(SummaryLine(QStringLiteral("12:00:01.000"), two),
              QString::fromUtf8("12:00:01.000 \u2026 21 more magic packet(s) for 2 MACs, from 1 sender(s)"));
}

TEST(ListenWords, PlanSaysWhatIsWatchedAndWhatNot) {
    ListenPlan raw;
    raw.packetSocket = true;
    EXPECT_EQ(ListenPlanLines(raw),
              QStringList{"watching every interface: UDP to any port and EtherType 0x0842 frames"});
    ListenPlan ports;
    ports.udpPorts = {7, 40009};
    // The errno picks the reason told for each port.
    ports.refusedPorts = {{9, EACCES}, {7000, EADDRINUSE}};
    const QString noRaw =
        QStringLiteral("raw EtherType 0x0842 frames and UDP to other ports: not seen, a packet socket needs CAP_NET_RAW");
    EXPECT_EQ(ListenPlanLines(ports),
              (QStringList{"watching UDP ports 7, 40009 on every interface", noRaw,
                           "UDP port 9: not seen, ports below 1024 need CAP_NET_BIND_SERVICE",
                           "UDP port 7000: not seen, another program listens on it"}));
    // A default plan has neither packet socket nor ports, yet the CAP_NET_RAW line still follows.
    ListenPlan none;
    EXPECT_EQ(ListenPlanLines(none), (QStringList{"watching nothing: no socket could be had", noRaw}));
}

}  // namespace
