/*
 * Runs parameter lists through the command-line parser and compares the resulting settings, the
 * reports made to the hooks and the returned complaints with tables of expected values. A
 * recording set of hooks supplies the autorun text and keeps what the parser reports; each table
 * row gets a new one, so nothing carries over. The steps that feed the parser are also checked
 * alone: joining parameters, taking the autorun text, splitting into tokens and turning a line
 * back into parameters. The remaining tests feed random and very long input and look at what the
 * headless hooks print.
 */
#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

#include <QElapsedTimer>
#include <functional>
#include <random>

#include "common/number_text.h"
#include "resources/help_text.h"
#include "startup/command_line.h"
#include "startup/headless_parser_hooks.h"

namespace {

// Records what the parser asks of the outside world.
class RecordingHooks : public ParserHooks {
public:
    // Any status but 0 leaves *data untouched, so the default plays a machine without an autorun
    // entry. A table row with autorun text sets 0 and fills autorunData.
    int autorunStatus = -1;
    QString autorunData;
    QStringList unknown;
    QStringList numbers;  // "keyword: note"
    int helpCalls = 0;
    // Counts calls whatever the status, so a test can show that the entry was left alone when
    // parameters were given.
    int autorunReads = 0;

    int ReadAutorun(QString* data) override {
        ++autorunReads;
        if (autorunStatus == 0) *data = autorunData;
        return autorunStatus;
    }
    void ReportUnknown(const QString& token) override { unknown.append(token); }
    // The note already opens with its keyword, so a stored entry names it twice: "border" with
    // "border has no value; 0 is used" is kept as "border: border has no value; 0 is used".
    void ReportNumber(const QString& keyword, const QString& note) override {
        numbers.append(keyword + QStringLiteral(": ") + note);
    }
    void ShowHelp() override { ++helpCalls; }
};

QStringList Params(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* p : list) out.append(QString::fromUtf8(p));
    return out;
}

// Takes the parser's result as a and the row's expectation as e. One comparison per field lets a
// failure name the field, and the trace adds the name of the row it came from.
void ExpectSameSettings(const Settings& a, const Settings& e, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(a.adapterPattern, e.adapterPattern);
    EXPECT_EQ(a.routerAddress, e.routerAddress);
    EXPECT_EQ(a.serverAddress, e.serverAddress);
    EXPECT_EQ(a.macAddress, e.macAddress);
    EXPECT_EQ(a.retryMs, e.retryMs);
    EXPECT_EQ(a.lingerMs, e.lingerMs);
    EXPECT_EQ(a.pingTimeoutMs, e.pingTimeoutMs);
    EXPECT_EQ(a.configMode, e.configMode);
    EXPECT_EQ(a.slowMode, e.slowMode);
    EXPECT_EQ(a.quickMode, e.quickMode);
    EXPECT_EQ(a.historyOn, e.historyOn);
    EXPECT_EQ(a.clearHistory, e.clearHistory);
    EXPECT_EQ(a.requireAll, e.requireAll);
    EXPECT_EQ(a.borderStyle, e.borderStyle);
    EXPECT_EQ(a.frontColor, e.frontColor);
    EXPECT_EQ(a.backColor, e.backColor);
    EXPECT_EQ(a.timeoutMs, e.timeoutMs);
    EXPECT_EQ(a.exitStatus, e.exitStatus);
    EXPECT_EQ(a.verifyMac, e.verifyMac);
    EXPECT_EQ(a.servicePort, e.servicePort);
    EXPECT_EQ(a.wakePort, e.wakePort);
    EXPECT_EQ(a.wakePassword, e.wakePassword);
    // Compared with an empty string, not with e: the parser has to leave this field empty when it
    // returns, whatever the input was.
    EXPECT_EQ(a.commandLine, QString());
}

// The normal form of a MAC address: upper case, with colons. Rows that type it with dots, with
// mixed separators or as twelve bare digits expect this same text.
const char* const kMac = "D0:50:99:48:E1:9D";

// One parse: its input, the autorun entry and the outcome. An empty unknown list or a helpCalls of
// 0 is a demand too, since both are compared for every row.
struct ParseCase {
    std::string name;
    QStringList params;
    const char* autorun;  // nullptr: no autorun entry
    // Applied to default settings whose retryMs is already 1200, so a row writes down just what
    // differs from that. An empty body means that the input must change nothing.
    std::function<void(Settings&)> expect;
    QStringList unknown;
    int helpCalls;
};

std::vector<ParseCase> ParseCases() {
    // Configuration mode brings slow mode with it. Rows use this for empty input, for help alone,
    // for gui, and for an autorun entry whose quoted program path is cut off, because taking such
    // an entry adds gui to the line. They capture it by value: the returned functions outlive this
    // local, and a reference would dangle.
    auto config = [](Settings& s) { s.configMode = s.slowMode = 1; };
    return {
        {"nothing at all", {}, nullptr, config, {}, 0},
        {"autorun read back", {}, "\"/opt/zf/zorbelfink\" server 192.168.0.6 mac D0:50:99:48:E1:9D ",
         [config](Settings& s) { config(s); s.serverAddress = "192.168.0.6"; s.macAddress = kMac; }, {}, 0},
        {"empty first parameter reads autorun", Params({"", "server", "9.9.9.9"}), "\"/z\" router 10.0.0.1",
         [config](Settings& s) { config(s); s.routerAddress = "10.0.0.1"; }, {}, 0},
        {"autorun without closing quote is taken whole", {}, "server 1.2.3.4",
         [](Settings& s) { s.serverAddress = "1.2.3.4"; }, {}, 0},
        {"keywords in any case, mac with dots", Params({"SERVER", "192.168.0.6", "MAC", "d0.50.99.48.e1.9d"}), nullptr,
         [](Settings& s) { s.serverAddress = "192.168.0.6"; s.macAddress = kMac; }, {}, 0},
        {"mac with hyphens, semicolons, commas", Params({"mac", "d0-50;99,48-e1;9d"}), nullptr,
         [](Settings& s) { s.macAddress = kMac; }, {}, 0},
        {"bare twelve digits get colons", Params({"mac", "d0509948e19d"}), nullptr,
         [](Settings& s) { s.macAddress = kMac; }, {}, 0},
        {"other MAC texts only upper-cased", Params({"mac", "0g:00:00:00:00:02:03"}), nullptr,
         [](Settings& s) { s.macAddress = "0G:00:00:00:00:02:03"; }, {}, 0},
        {"thirteen digits stay a run", Params({"mac", "d0509948e19d0"}), nullptr,
         [](Settings& s) { s.macAddress = "D0509948E19D0"; }, {}, 0},
        {"retry below three ping time-outs", Params({"retry", "500"}), nullptr, [](Settings&) {}, {}, 0},
        {"retry above the floor", Params({"retry", "2000"}), nullptr, [](Settings& s) { s.retryMs = 2000; }, {}, 0},
        {"negative retry", Params({"retry", "-5"}), nullptr, [](Settings&) {}, {}, 0},
        {"text keyword last", Params({"server"}), nullptr, [](Settings&) {}, {}, 0},
        {"number keyword last", Params({"linger"}), nullptr, [](Settings& s) { s.lingerMs = 0; }, {}, 0},
        {"color with one value", Params({"color", "$FF"}), nullptr,
         [](Settings& s) { s.frontColor = 255; s.backColor = 0; }, {}, 0},
        {"last occurrence wins", Params({"server", "192.168.0.6", "server", "192.168.0.99"}), nullptr,
         [](Settings& s) { s.serverAddress = "192.168.0.99"; }, {}, 0},
        {"a keyword as value is a value", Params({"server", "router", "192.168.0.99"}), nullptr,
         [](Settings& s) { s.serverAddress = "router"; }, {"192.168.0.99"}, 0},
        {"gui consumed as a number", Params({"retry", "gui"}), nullptr, [](Settings&) {}, {}, 0},
        {"single-quoted pattern", Params({"adapter", "'192.168.*.*'"}), nullptr,
         [](Settings& s) { s.adapterPattern = "192.168.*.*"; }, {}, 0},
        {"quoted value with a space, split by the shell", Params({"adapter", "'192.168", "x'"}), nullptr,
         [](Settings& s) { s.adapterPattern = "192.168 x"; }, {}, 0},
        {"quoted value with a space, one parameter", Params({"router", "'my  router'"}), nullptr,
         [](Settings& s) { s.routerAddress = "my  router"; }, {}, 0},
        {"quoted value trimmed", Params({"router", "'  r1  '"}), nullptr,
         [](Settings& s) { s.routerAddress = "r1"; }, {}, 0},
        {"quoted empty value", Params({"adapter", "''", "server", "1.2.3.4"}), nullptr,
         [](Settings& s) { s.serverAddress = "1.2.3.4"; }, {}, 0},
        {"consecutive spaces", Params({"  server   1.2.3.4  ", " all"}), nullptr,
         [](Settings& s) { s.serverAddress = "1.2.3.4"; s.requireAll = 1; }, {}, 0},
        {"double quotes removed from parameters", Params({"server", "\"1.2.3.4\"", "\"router\" 5.6.7.8"}), nullptr,
         [](Settings& s) { s.serverAddress = "1.2.3.4"; s.routerAddress = "5.6.7.8"; }, {}, 0},
        {"empty parameter ends the intake", Params({"server", "1.2.3.4", "", "mac", "x"}), "\"/z\" router r",
         [](Settings& s) { s.serverAddress = "1.2.3.4"; }, {}, 0},
        {"help alone", Params({"help"}), nullptr, config, {}, 1},
        {"question marks", Params({"?", "/?", "HELP"}), nullptr, config, {}, 3},
        {"unknown before server, case kept", Params({"Frobnicate", "server", "192.168.0.6"}), nullptr,
         [](Settings& s) { s.serverAddress = "192.168.0.6"; }, {"Frobnicate"}, 0},
        {"black then color", Params({"black", "color", "$FFFFFF", "$000080"}), nullptr,
         [](Settings& s) { s.frontColor = 0xFFFFFF; s.backColor = 0x80; }, {}, 0},
        {"color then black", Params({"color", "$FFFFFF", "$000080", "black"}), nullptr,
         [](Settings& s) { s.frontColor = 0xFFFFFF; s.backColor = 0; }, {}, 0},
        {"flags and numbers", Params({"slow", "history", "clear", "all", "window", "%10", "linger", "2500"}), nullptr,
         [](Settings& s) {
             // "%10" is binary, so the border style becomes 2, while "2500" is plain decimal.
             // Elsewhere in the table a "$" marks hexadecimal, as in "$7530" for 30000.
             s.slowMode = s.historyOn = s.clearHistory = s.requireAll = 1;
             s.borderStyle = 2;
             s.lingerMs = 2500;
         }, {}, 0},
        {"long forms keep case of values", Params({"adapter_ip", "10.*", "router_ip", "Gw", "server_ip", "S", "server_mac", "a-b"}),
         nullptr, [](Settings& s) {
             s.adapterPattern = "10.*";
             s.routerAddress = "Gw";
             s.serverAddress = "S";
             // Unlike the three values above, which keep their case, the MAC text is rewritten:
             // "a-b" gets a colon for its hyphen and capital letters, although it is far too short
             // for an address.
             s.macAddress = "A:B";
         }, {}, 0},
        {"time-out and exit status", Params({"TIMEOUT", "$7530", "status"}), nullptr,
         [](Settings& s) { s.timeoutMs = 30000; s.exitStatus = 1; }, {}, 0},
        {"negative time-out is none", Params({"timeout", "-5"}), nullptr, [](Settings&) {}, {}, 0},
        {"time-out last", Params({"status", "timeout"}), nullptr, [](Settings& s) { s.exitStatus = 1; }, {}, 0},
        {"host names and a MAC name kept as typed", Params({"server", "NAS.local", "router", "gw-1", "mac", "Nas.Local"}),
         nullptr, [](Settings& s) {
             s.serverAddress = "NAS.local";
             s.routerAddress = "gw-1";
             // Neither the dot nor the case changes here, while the dots of "d0.50.99.48.e1.9d"
             // become colons in an earlier row. A name given in place of a MAC address must come
             // through unharmed.
             s.macAddress = "Nas.Local";
         }, {}, 0},
        {"quick in any case, beside slow", Params({"QUICK", "slow", "server", "1.2.3.4"}), nullptr,
         [](Settings& s) { s.quickMode = s.slowMode = 1; s.serverAddress = "1.2.3.4"; }, {}, 0},
        {"server checks and packet options", Params({"VERIFY", "service", "445", "WakePort", "7", "password", "a1:B2:c3:d4"}),
         nullptr, [](Settings& s) {
             s.verifyMac = 1;
             // Both ports lie within their ranges, 1 to 65535 for service and 0 to 65535 for
             // wakeport. The row with "0" and "65536" shows that a value outside its range leaves
             // the default in place.
             s.servicePort = 445;
             s.wakePort = 7;
             s.wakePassword = "a1:B2:c3:d4";  // as typed; checked when the packet is built
         }, {}, 0},
        {"a further destination as typed, checked before the run", Params({"BROADCAST", "198.51.100.255", "broadcast", "nas"}),
         nullptr, [](Settings& s) { s.broadcastAddress = "nas"; }, {}, 0},
        {"ports at their ends", Params({"service", "$FFFF", "wakeport", "0"}), nullptr,
         [](Settings& s) { s.servicePort = 65535; s.wakePort = 0; }, {}, 0},
        {"ports that are no ports are not used", Params({"service", "0", "wakeport", "65536"}), nullptr,
         [](Settings&) {}, {}, 0},
        {"gui with values", Params({"gui", "border", "1", "server", "1.2.3.4"}), nullptr,
         [config](Settings& s) { config(s); s.borderStyle = 1; s.serverAddress = "1.2.3.4"; }, {}, 0},
    };
}

}  // namespace

// Makes new hooks and settings for each row, so the reports and counts of one parse cannot show up
// in the next.
TEST(CommandLine, ParserTable) {
    for (const ParseCase& c : ParseCases()) {
        RecordingHooks hooks;
        if (c.autorun != nullptr) {
            hooks.autorunStatus = 0;
            hooks.autorunData = QString::fromUtf8(c.autorun);
        }
        Settings s;
        ParseCommandLine(s, c.params, hooks);
        Settings expected;
        // The parser never leaves retryMs below 1200, so that is the base for every row. It must
        // be set before expect runs: the row with "retry 2000" overwrites it, and in the other
        // order its 2000 would be lost.
        expected.retryMs = 1200;
        c.expect(expected);
        ExpectSameSettings(s, expected, c.name);
        // List equality covers the order, the number and the case of the tokens, so "Frobnicate"
        // has to be reported as typed and not folded the way keywords are.
        EXPECT_EQ(hooks.unknown, c.unknown) << c.name;
        EXPECT_EQ(hooks.helpCalls, c.helpCalls) << c.name;
    }
}

// The parser leaves each address parsed beside its text: the value for the
// probes and checks, the text (the MAC's in its normal form) for the window
// and the composer.
TEST(CommandLine, AddressesAreParsedBesideTheirTexts) {
    RecordingHooks hooks;
    Settings s;
    ParseCommandLine(s, Params({"server", "198.51.100.002", "router", "gw.lan", "mac", "d0-50-99-48-e1-9d",
                                "broadcast", "nas"}), hooks);
    // The last group was typed as "002" and is read as decimal 2, so the text built from the value
    // loses the zeros.
    EXPECT_EQ(s.parsed.server.Text(), "198.51.100.2");
    // The typed text travels with the parsed value and must match the setting, so both tell the
    // user the same thing.
    EXPECT_EQ(s.parsed.server.typed, s.serverAddress);
    EXPECT_FALSE(s.parsed.router.IsValid()) << "a host name is resolved by the cycle, not here";
    // The pairs of the text in their order, the first pair being the first byte: "d0" gives 0xD0.
    const unsigned char wire[6] = {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D};
    EXPECT_TRUE(s.parsed.mac.valid);
    EXPECT_TRUE(std::equal(wire, wire + 6, s.parsed.mac.bytes.begin()));
    // For the MAC, typed holds the normal form and not the lower-case, hyphenated parameter.
    EXPECT_EQ(s.parsed.mac.typed, "D0:50:99:48:E1:9D");
    EXPECT_EQ(s.macAddress, "D0:50:99:48:E1:9D");
    // A name does not make a valid address, yet its text has to survive beside the invalid value
    // so that it can still be used later.
    EXPECT_FALSE(s.parsed.broadcast.IsValid());
    EXPECT_EQ(s.parsed.broadcast.typed, "nas");
}

// Number values keep their conversion, but one that is no number
// or out of range is told once, with the value in use after the corrections.
TEST(CommandLine, SurprisingNumbersAreTold) {
    // Separates two audiences. told lists what goes to the hooks, each entry with its keyword in
    // front; faults lists what ParseCommandLine returns, the same notes without that prefix. A row
    // that leaves faults out demands an empty return value, it does not skip the check.
    struct Case {
        QStringList params;
        QStringList told;
        QStringList faults = {};  // what makes the line bad for a script
    };
    // Out-of-range numbers keep their low 32 bits before the corrections. "4294967596" is 2^32 +
    // 300, so it reads as 300 and is raised to 1200; "4294969296" is 2^32 + 2000 and stays 2000.
    // "$1FFFFFF00" leaves $FFFFFF00, which is -256 as a signed number. "4294967295" reads as -1,
    // and a negative time-out becomes 0. "1500ms" is told but keeps its leading 1500, so as a
    // time-out it is still a bound and no fault. In the row with "-5" and then "3000" the note
    // names 3000, so it is written after the whole line has been read.
    const Case cases[] = {
        // a negative time-out would mean "never": told, and bad under status
        {Params({"timeout", "-5"}), {"timeout: timeout '-5' is negative; 0 is used"},
         {"timeout '-5' is negative; 0 is used"}},
        {Params({"timeout", "-$10x"}), {"timeout: timeout '-$10x' is not a number; 0 is used"},
         {"timeout '-$10x' is not a number; 0 is used"}},
        {Params({"timeout", "-5", "timeout", "3000"}), {"timeout: timeout '-5' is negative; 3000 is used"}},
        // one that reads as none would mean "never" as well; one that reads as a number is a bound
        {Params({"timeout", "abc"}), {"timeout: timeout 'abc' is not a number; 0 is used"},
         {"timeout 'abc' is not a number; 0 is used"}},
        {Params({"status", "timeout"}), {"timeout: timeout has no value; 0 is used"}, {"timeout has no value; 0 is used"}},
        {Params({"timeout", "4294967296"}), {"timeout: timeout '4294967296' is out of range; 0 is used"},
         {"timeout '4294967296' is out of range; 0 is used"}},
        {Params({"timeout", "1500ms"}), {"timeout: timeout '1500ms' is not a number; 1500 is used"}},
        {Params({"timeout", "4294967295"}), {"timeout: timeout '4294967295' is out of range; 0 is used"},
         {"timeout '4294967295' is out of range; 0 is used"}},
        {Params({"timeout", "0", "linger", "-5"}), {}},
        {Params({"retry", "4294967596"}), {"retry: retry '4294967596' is out of range; 1200 is used"}},
        {Params({"retry", "4294969296"}), {"retry: retry '4294969296' is out of range; 2000 is used"}},
        {Params({"retry", "2000", "linger", "-2500", "border", "$2", "color", "$FFFFFF", "%0"}), {}},
        {Params({"retry", "500"}), {}},  // raised by the corrections as always: nothing to tell
        {Params({"linger", "1500ms"}), {"linger: linger '1500ms' is not a number; 1500 is used"}},
        {Params({"linger", "abc", "linger", "200"}), {"linger: linger 'abc' is not a number; 200 is used"}},
        {Params({"window", "''"}), {"window: window '' is not a number; 0 is used"}},
        {Params({"border"}), {"border: border has no value; 0 is used"}},
        {Params({"color", "$1FFFFFF00", "x"}),
         {"color: color front value '$1FFFFFF00' is out of range; -256 is used",
          "color: color back value 'x' is not a number; 0 is used"}},
        {Params({"color", "$FF"}), {"color: color has no back value; 0 is used"}},
        {Params({"retry", "gui"}), {"retry: retry 'gui' is not a number; 1200 is used"}},
        {Params({"server", "4294967596", "foo", "999999999999"}), {}},  // not number values
        // a port that is none: the check or the port the script asked for would be missing
        {Params({"service", "0"}), {"service: service '0' is not a port (1 to 65535); no port is checked"},
         {"service '0' is not a port (1 to 65535); no port is checked"}},
        {Params({"service", "445x"}), {"service: service '445x' is not a port (1 to 65535); no port is checked"},
         {"service '445x' is not a port (1 to 65535); no port is checked"}},
        {Params({"service", "65536"}), {"service: service '65536' is not a port (1 to 65535); no port is checked"},
         {"service '65536' is not a port (1 to 65535); no port is checked"}},
        {Params({"service", "-445"}), {"service: service '-445' is not a port (1 to 65535); no port is checked"},
         {"service '-445' is not a port (1 to 65535); no port is checked"}},
        {Params({"service"}), {"service: service has no port; no port is checked"},
         {"service has no port; no port is checked"}},
        {Params({"wakeport", "-1"}), {"wakeport: wakeport '-1' is not a port (0 to 65535); the default port is used"},
         {"wakeport '-1' is not a port (0 to 65535); the default port is used"}},
        {Params({"wakeport", "70000"}),
         {"wakeport: wakeport '70000' is not a port (0 to 65535); the default port is used"},
         {"wakeport '70000' is not a port (0 to 65535); the default port is used"}},
        {Params({"wakeport", "abc"}), {"wakeport: wakeport 'abc' is not a port (0 to 65535); the default port is used"},
         {"wakeport 'abc' is not a port (0 to 65535); the default port is used"}},
        {Params({"service", "1", "wakeport", "65535", "password", "x"}), {}},  // the password is never told
        // a broadcast without its address would be dropped unseen
        {Params({"broadcast"}), {"broadcast: broadcast has no address; only the usual broadcast is sent"},
         {"broadcast has no address; only the usual broadcast is sent"}},
        {Params({"broadcast", "''", "retry", "2000"}),
         {"broadcast: broadcast has no address; only the usual broadcast is sent"},
         {"broadcast has no address; only the usual broadcast is sent"}},
        {Params({"broadcast", "198.51.100.255"}), {}},
    };
    for (const Case& c : cases) {
        RecordingHooks hooks;
        Settings s;
        // The parse happens inside this expectation, so it has to come before the look at
        // hooks.numbers, which is empty until then.
        EXPECT_EQ(ParseCommandLine(s, c.params, hooks), c.faults) << qPrintable(c.params.join(u' '));
        EXPECT_EQ(hooks.numbers, c.told) << qPrintable(c.params.join(u' '));
    }
}

// The entry is ready from the start, so the first call would find it if it looked; the read
// counter shows that it does not.
TEST(CommandLine, AutorunIsReadOnlyWithoutParameters) {
    RecordingHooks hooks;
    hooks.autorunStatus = 0;
    hooks.autorunData = QStringLiteral("\"/z\" server 1.1.1.1");
    EXPECT_EQ(TakeCommandLine(Params({"server", "2.2.2.2"}), hooks), QStringLiteral("server 2.2.2.2"));
    EXPECT_EQ(hooks.autorunReads, 0);
    // A parameter of nothing but spaces counts as no parameter, so the entry is read. Its quoted
    // program path is cut off and gui is added, which the line from real parameters above did not
    // get.
    EXPECT_EQ(TakeCommandLine(Params({"  "}), hooks), QStringLiteral("server 1.1.1.1 gui"));
    EXPECT_EQ(hooks.autorunReads, 1);
}

TEST(CommandLine, IntakeJoinsAndConvertsQuotes) {
    RecordingHooks hooks;
    // Double quotes are removed first, which turns the second parameter into an empty one. An
    // empty parameter ends the intake, so "c" is dropped and "ab" is left.
    EXPECT_EQ(JoinParameters(Params({"a\"b", "\"\"", "c"})), QStringLiteral("ab"));
    // Parameters are joined with one space and the outer spaces are trimmed afterwards. The space
    // behind "a" stays and stands beside the joining one, which makes two.
    EXPECT_EQ(JoinParameters(Params({" a ", "b "})), QStringLiteral("a  b"));
    // Typed double quotes have to go before single quotes are turned into double ones. In the
    // other order the quotes around "1 2" would be removed as well, and the value would fall into
    // two tokens.
    EXPECT_EQ(TakeCommandLine(Params({"adapter", "'1 2'", "x\"y"}), hooks), QStringLiteral("adapter \"1 2\" xy"));
    EXPECT_EQ(AutorunCommandLine(QStringLiteral("\"/a b/zf\"   server 1   ")), QStringLiteral("server 1 gui"));
    // The search for the closing quote starts at the second character.
    EXPECT_EQ(AutorunCommandLine(QStringLiteral("\"\"x")), QStringLiteral("x gui"));
    // A lone quote has no closing partner, so no program path is recognised: the text comes back
    // unchanged and without gui.
    EXPECT_EQ(AutorunCommandLine(QStringLiteral("\"")), QStringLiteral("\""));
}

// Tokens count from 1. The last argument of GetToken chooses the form: 0 gives the token with its
// quotes, 1 gives it stripped and trimmed.
TEST(CommandLine, TokeniserTable) {
    struct Case {
        const char* text;
        std::vector<const char*> raw;
        std::vector<const char*> stripped;
    };
    // Only a space separates, so tabs and line feeds stay inside a token. Quotes protect spaces
    // even when they open in the middle of a word, but stripping applies just to a token that
    // begins with a quote. In the unterminated row the first and last characters go, which leaves
    // "open " and, once trimmed, "open".
    const Case cases[] = {
        {"", {}, {}},
        {"   ", {}, {}},
        {" a  b ", {"a", "b"}, {"a", "b"}},
        {"x \"a b\" y", {"x", "\"a b\"", "y"}, {"x", "a b", "y"}},
        {"ab\"c d\"e f", {"ab\"c d\"e", "f"}, {"ab\"c d\"e", "f"}},
        {"\"  padded  \"", {"\"  padded  \""}, {"padded"}},
        {"\"\" \"", {"\"\"", "\""}, {"", ""}},
        {"\"open x", {"\"open x"}, {"open"}},  // the last character goes, whatever it is
        {"a\tb c\nd", {"a\tb", "c\nd"}, {"a\tb", "c\nd"}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // An assertion, because the loop below relies on the count: with a wrong one, each further
        // comparison would be noise. It ends the whole test, not just this row.
        ASSERT_EQ(CountTokens(text), static_cast<int32_t>(c.raw.size())) << c.text;
        for (size_t i = 0; i < c.raw.size(); ++i) {
            const int32_t n = static_cast<int32_t>(i + 1);
            EXPECT_EQ(GetToken(text, n, 0), QString::fromUtf8(c.raw[i])) << c.text << " #" << n;
            EXPECT_EQ(GetToken(text, n, 1), QString::fromUtf8(c.stripped[i])) << c.text << " #" << n;
        }
        // One past the last token and number 0 both give an empty result instead of failing.
        // QString() compares equal to any empty string, so a null and an empty result both pass.
        EXPECT_EQ(GetToken(text, CountTokens(text) + 1, 1), QString()) << c.text;
        EXPECT_EQ(GetToken(text, 0, 1), QString()) << c.text;
    }
}

// LaunchParameters is the way back from a line to parameters: passing its result through the
// intake must give the same line, trimmed and with single quotes turned into double ones.
TEST(CommandLine, LaunchParametersGiveTheLineBack) {
    RecordingHooks hooks;
    const char* lines[] = {
        "server 192.168.0.6 ",
        "adapter '192.168 x' server 1.2.3.4",
        "say \"hi there\" 'x y'",
        "unterminated 'quote here",
        "'' a",
        "it''s",
    };
    for (const char* l : lines) {
        const QString line = QString::fromUtf8(l);
        QString expected = line;
        // The intake makes this same change, so "say \"hi there\" 'x y'" is expected back with
        // double quotes around both parts.
        expected.replace(u'\'', u'"');
        const QStringList params = LaunchParameters(line);
        for (const QString& p : params) {
            // An empty parameter would end the intake, and everything behind it would be lost.
            // That matters for the line that starts with a quoted empty value.
            EXPECT_FALSE(p.isEmpty()) << l;
            // The intake removes double quotes, so a quote that is to survive has to travel as a
            // single one.
            EXPECT_FALSE(p.contains(u'"')) << l;
        }
        EXPECT_EQ(TakeCommandLine(params, hooks), TrimSpaces(expected)) << l;
    }
    // No line may shrink to nothing on the way, as the parser would then turn to the autorun
    // entry.
    EXPECT_EQ(hooks.autorunReads, 0);
}

// Any input parses without a crash or undefined behaviour (the sanitizers
// watch), and the parser's promises still hold afterwards.
TEST(CommandLine, BadInputParsesSafely) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    std::vector<QStringList> inputs;
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 299, so empty input can occur too.
        QByteArray bytes(static_cast<int>(rng() % 300), '\0');
        for (char& b : bytes) b = static_cast<char>(rng() % 256);
        // A program argument cannot hold a zero character, so the text is split there. Two in a
        // row yield an empty parameter.
        inputs.push_back(QString::fromLocal8Bit(bytes).split(u'\0'));
    }
    // One parameter made up of quotes alone, all of which the intake converts and the tokeniser
    // has to pair.
    inputs.push_back({QString(100000, u'\'')});
    // Both numbers need far more than 64 bits, so the conversion has to cope with overflow in
    // decimal and in hexadecimal.
    inputs.push_back({QStringLiteral("retry"), QStringLiteral("1234567890123456789012345678901234567890"),
                      QStringLiteral("color"), QStringLiteral("$") + QString(40, u'F')});
    // Control characters, an escape sequence and two bytes that are never valid in UTF-8.
    inputs.push_back({QString::fromUtf8("\x01\x1b[2J\x7f \xff\xfe")});
    QStringList many;
    for (int i = 0; i < 1000; ++i) many.append(QStringLiteral("t%1").arg(i));
    inputs.push_back(many);

    for (const QStringList& params : inputs) {
        RecordingHooks hooks;
        Settings s;
        ParseCommandLine(s, params, hooks);
        EXPECT_TRUE(s.commandLine.isEmpty());
        // The floor has to hold for every number that random text or an overflow can produce,
        // negative ones included.
        EXPECT_GE(s.retryMs, 1200);
        // The rule runs one way: configuration mode implies slow mode, while the slow keyword may
        // set slow mode alone.
        if (s.configMode == 1) {
            EXPECT_EQ(s.slowMode, 1);
        }
        EXPECT_FALSE(s.macAddress.contains(u',') || s.macAddress.contains(u';'));
    }
    RecordingHooks hooks;
    Settings s;
    // Parsed once more with new hooks to count the reports: each of the 1000 words is reported,
    // with none merged or cut off, and the last one typed comes last.
    ParseCommandLine(s, many, hooks);
    EXPECT_EQ(hooks.unknown.size(), 1000);
    EXPECT_EQ(hooks.unknown.back(), QStringLiteral("t999"));
}

TEST(CommandLine, LongLineParsesInLinearTime) {
    QStringList params;
    for (int i = 0; i < 100000; ++i) params.append(QStringLiteral("server 10.0.%1.%2").arg(i / 256).arg(i % 256));
    RecordingHooks hooks;
    Settings s;
    QElapsedTimer timer;
    // Started after the list is built and read right after the parse, so the time covers the
    // parser alone.
    timer.start();
    ParseCommandLine(s, params, hooks);
    const qint64 ms = timer.elapsed();
    EXPECT_EQ(s.serverAddress, QStringLiteral("10.0.390.159"));
    EXPECT_TRUE(hooks.unknown.isEmpty());
    // 200000 tokens; a per-token rescan of the whole line would take minutes.
    EXPECT_LT(ms, 10000) << ms << " ms";
    // The casts match the %lld in the format, since the types Qt returns here need not be long
    // long on every platform.
    std::printf("[ figure ] 200000 tokens (%lld chars) parsed in %lld ms\n",
                static_cast<long long>(params.join(u' ').size()), static_cast<long long>(ms));
}

// Reports go to standard error and the help text to standard output, so a script can tell them
// apart.
TEST(CommandLine, HeadlessHooksWriteToTheStandardStreams) {
    HeadlessParserHooks hooks;
    testing::internal::CaptureStderr();
    hooks.ReportUnknown(QStringLiteral("foo"));
    hooks.ReportUnknown(QStringLiteral("a\x1b[2Jb"));  // no raw escape sequence reaches the terminal
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zorbelfink: Unknown parameter: foo\nzorbelfink: Unknown parameter: a\\x1b[2Jb\n");
    // Fetching the captured text also ends the capture, so each check has to start a new one.
    testing::internal::CaptureStderr();
    // The keyword is not printed separately, since the note already begins with it. The escape
    // character inside the quoted value is written out as \x1b here too.
    hooks.ReportNumber(QStringLiteral("retry"), QStringLiteral("retry '\x1b' is not a number; 1200 is used"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zorbelfink: retry '\\x1b' is not a number; 1200 is used\n");
    testing::internal::CaptureStdout();
    hooks.ShowHelp();
    QByteArray help = HelpTextBlock();
    // The expected text is brought to plain line feeds, the form that has to reach the standard
    // output.
    help.replace("\r\n", "\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), help.toStdString());
    EXPECT_EQ(UnknownParameterTitle(), QStringLiteral("Zorbelfink v1.44 - ") + kProgramNotice);
}

TEST(CommandLine, ProgramParametersSkipTheProgramName) {
    char prog[] = "zorbelfink";
    char a[] = "server";
    // The literal is split before the final "e" because a hex escape takes every hex digit that
    // follows: "\x9Fe" would be read as one escape. The arrays are writable because argv holds
    // char*, which a string literal cannot initialise.
    char b[] = "Gr\xC3\xBC\xC3\x9F" "e";
    char* argv[] = {prog, a, b, nullptr};
    EXPECT_EQ(ProgramParameters(3, argv), (QStringList{QStringLiteral("server"), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e")}));
    // With the program name alone the list is empty, which the intake treats as no parameters.
    EXPECT_TRUE(ProgramParameters(1, argv).isEmpty());
}
