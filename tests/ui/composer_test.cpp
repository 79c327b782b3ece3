/*
 * Pins down the text ComposeCommandLine builds from a Settings: which keywords appear, in which
 * order, and when one is left out. Two tests run tables, each row with fresh Settings and a fresh
 * ScriptedWindow, and compare settings.commandLine with an exact string; the first also checks the
 * window's copy, which has the program name in front. The last test instead keeps one Settings and
 * one window across several calls, because it counts how often the window text is written.
 */
#include "ui/composer.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_window.h"
#include "tests/ui/recording_actions.h"

namespace {

struct ComposeCase {
    // Becomes the suffix of the generated test name, so it has to be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    QString adapter, router, server, mac;
    int32_t retryMs;
    int32_t lingerMs;
    QString other;
    // Compared to the last space. A keyword part ends in one space, so "retry 1200 " keeps it when
    // no other parameters follow, and a line with no parts at all is a single space, not an empty
    // string.
    QString expected;
    // The rows are filled by position, so these three stay last: their defaults of 0 add no
    // keyword, and a row that doesn't need them can stop after expected.
    int32_t timeoutMs = 0;
    int32_t exitStatus = 0;
    int32_t quickMode = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ComposeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

class ComposeLine : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeLine, FollowsTheGrammar) {
    const ComposeCase& c = GetParam();
    // Options with no column in the table, such as verifyMac and wakePort, keep their defaults,
    // which add nothing to the expected lines.
    Settings s;
    s.adapterPattern = c.adapter;
    s.routerAddress = c.router;
    s.serverAddress = c.server;
    s.macAddress = c.mac;
    s.retryMs = c.retryMs;
    s.lingerMs = c.lingerMs;
    s.otherParameters = c.other;
    s.timeoutMs = c.timeoutMs;
    s.exitStatus = c.exitStatus;
    s.quickMode = c.quickMode;
    ScriptedWindow window;
    RecordingActions actions(window.log);

    ComposeCommandLine(s, window);

    EXPECT_EQ(s.commandLine.toStdString(), c.expected.toStdString());
    EXPECT_EQ(window.GetText(TextCommandLine).toStdString(),
              ("zorbelfink " + c.expected).toStdString());
}

const QString kMac = QStringLiteral("D0:50:99:48:E1:9D");

// A retry time of 500 and a linger time of -1000 are the values that leave their keywords out, so
// rows use them to keep those out of the way. Other values are written even when zero or negative:
// lingerMs 0 gives "linger 0 " and -2000 gives "linger -2000 ".
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeLine,
    testing::Values(
        // The start-up retry time of a run without parameters is composed.
        ComposeCase{"fresh_start", "", "", "", "", 1200, -1000, "", "retry 1200 "},
        ComposeCase{"nothing_applies", "", "", "", "", 500, -1000, "", " "},
        ComposeCase{"adapter_dot_gets_wildcard", "192.", "", "", "", 500, -1000, "",
                    "adapter 192.* "},
        ComposeCase{"adapter_as_typed", "192.168.*.*", "", "", "", 500, -1000, "",
                    "adapter 192.168.*.* "},
        ComposeCase{"adapter_one_char", "1", "", "", "", 500, -1000, "", " "},
        ComposeCase{"adapter_without_dot", "192", "", "", "", 500, -1000, "", " "},
        ComposeCase{"adapter_lone_dot", ".", "", "", "", 500, -1000, "", " "},
        ComposeCase{"invalid_addresses_left_out", "", "nas_local", "192.168.0.6.", "", 500, -1000,
                    "", " "},
        // names, including a MAC name for /etc/ethers, as typed
        ComposeCase{"names_as_typed", "", "gw", "nas.local", "NAS", 500, -1000, "",
                    "router gw server nas.local mac NAS "},
        ComposeCase{"short_mac_that_is_no_name_left_out", "", "", "", "D0:50", 500, -1000, "", " "},
        ComposeCase{"script_keywords_after_linger", "", "", "192.168.0.6", "", 2000, 3000, "history",
                    "server 192.168.0.6 retry 2000 linger 3000 timeout 30000 status history", 30000, 1},
        ComposeCase{"timeout_alone", "", "", "", "", 500, -1000, "", "timeout 5000 ", 5000, 0},
        ComposeCase{"valid_addresses", "", "192.168.0.1", "192.168.0.6", "", 500, -1000, "",
                    "router 192.168.0.1 server 192.168.0.6 "},
        ComposeCase{"mac_16_left_out", "", "", "", "D0:50:99:48:E1:9", 500, -1000, "", " "},
        ComposeCase{"mac_17_as_typed", "", "", "", "d0-50-99-48-e1-9d", 500, -1000, "",
                    "mac d0-50-99-48-e1-9d "},
        ComposeCase{"mac_longer_as_typed", "", "", "", "d0 50 99 48 e1 9d x", 500, -1000, "",
                    "mac d0 50 99 48 e1 9d x "},
        ComposeCase{"linger_zero", "", "", "", "", 500, 0, "", "linger 0 "},
        ComposeCase{"linger_negative", "", "", "", "", 500, -2000, "", "linger -2000 "},
        ComposeCase{"other_after_one_space", "", "", "", "", 1200, -1000, "history all",
                    "retry 1200 history all"},
        ComposeCase{"other_trimmed_of_spaces", "", "", "", "", 500, -1000, "  slow  ", " slow"},
        ComposeCase{"fixed_order", "10.0.", "192.168.0.1", "192.168.0.6", kMac, 2000, 3000,
                    "history",
                    "adapter 10.0.* router 192.168.0.1 server 192.168.0.6 mac D0:50:99:48:E1:9D "
                    "retry 2000 linger 3000 history"},
        // quick comes after the other keywords, before the other box, and only once
        ComposeCase{"quick_after_linger", "", "", "192.168.0.6", "", 500, 0, "all",
                    "server 192.168.0.6 linger 0 quick all", 0, 0, 1},
        ComposeCase{"quick_after_the_script_keywords", "", "", "", "", 500, -1000, "",
                    "timeout 5000 status quick ", 5000, 1, 1},
        ComposeCase{"quick_alone", "", "", "", "", 500, -1000, "", "quick ", 0, 0, 1},
        ComposeCase{"quick_typed_in_other_too", "", "", "", "", 500, -1000, "Quick history",
                    " Quick history", 0, 0, 1}),
    [](const testing::TestParamInfo<ComposeCase>& param) { return std::string(param.param.name); });

// Covers the options ComposeCase has no column for. They sit between retry and the other
// parameters, in the order verify, service, wakeport, password, broadcast.
TEST(ComposeCommandLine, ServerChecksAndPacketOptionsFollowTheFieldsInAFixedOrder) {
    struct Case {
        // A wakePort of -1 leaves the keyword out, while 0 is a real value and gives "wakeport 0".
        // For verify and service it is 0 that leaves them out.
        int verify, service, wakePort;
        // A password containing a space is put in single quotes, so a b becomes 'a b' and stays
        // one word; 01:02:03:04 goes in bare.
        const char* password;
        const char* expected;
        const char* broadcast = "";
    };
    const Case cases[] = {
        {0, 0, -1, "", "server 192.168.0.6 retry 1200 history"},
        {1, 445, 7, "01:02:03:04", "server 192.168.0.6 retry 1200 verify service 445 wakeport 7 password 01:02:03:04 history"},
        {0, 0, 0, "", "server 192.168.0.6 retry 1200 wakeport 0 history"},
        {0, 22, -1, "a b", "server 192.168.0.6 retry 1200 service 22 password 'a b' history"},
        {0, 0, 7, "01:02:03:04", "server 192.168.0.6 retry 1200 wakeport 7 password 01:02:03:04 broadcast 192.168.0.255 history",
         "192.168.0.255"},
    };
    // Typed into the other box as well, a keyword is left to it.
    Settings typed;
    typed.retryMs = 1200;
    typed.verifyMac = 1;
    typed.servicePort = 445;
    typed.broadcastAddress = QStringLiteral("192.168.0.255");
    typed.otherParameters = QStringLiteral("SERVICE 22 verify Broadcast 10.0.0.255");
    ScriptedWindow typedWindow;
    RecordingActions typedActions(typedWindow.log);
    ComposeCommandLine(typed, typedWindow);
    EXPECT_EQ(typed.commandLine.toStdString(), "retry 1200 SERVICE 22 verify Broadcast 10.0.0.255");
    for (const Case& c : cases) {
        Settings s;
        s.serverAddress = QStringLiteral("192.168.0.6");
        s.retryMs = 1200;
        s.otherParameters = QStringLiteral("history");
        s.verifyMac = c.verify;
        s.servicePort = c.service;
        s.wakePort = c.wakePort;
        s.wakePassword = QString::fromLatin1(c.password);
        s.broadcastAddress = QString::fromLatin1(c.broadcast);
        ScriptedWindow window;
        RecordingActions actions(window.log);
        ComposeCommandLine(s, window);
        EXPECT_EQ(s.commandLine.toStdString(), c.expected);
    }
}

// Guards against needless writes to the command line field when ComposeCommandLine is called again
// with unchanged settings.
TEST(ComposeCommandLine, RewritesOnlyWhenTheLineChanges) {
    Settings s;
    s.retryMs = 1200;
    ScriptedWindow window;
    RecordingActions actions(window.log);

    ComposeCommandLine(s, window);
    ComposeCommandLine(s, window);
    // The count runs over the window's whole life: the first call wrote the text, the second
    // composed the same line and wrote nothing.
    EXPECT_EQ(window.SetTextCount(TextCommandLine), 1);

    s.serverAddress = QStringLiteral("192.168.0.6");
    ComposeCommandLine(s, window);
    EXPECT_EQ(window.SetTextCount(TextCommandLine), 2);
    // The server part goes in front of the retry part that was already there, so the line is built
    // anew in its fixed order and not appended to.
    EXPECT_EQ(s.commandLine, QStringLiteral("server 192.168.0.6 retry 1200 "));
}

}  // namespace
