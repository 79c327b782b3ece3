// A script's view of the built program: its exit code, when it ends and the
// line it leaves on standard error, for each way a run can end, with and
// without `status`; and host names from test copies of /etc/hosts and
// /etc/ethers. Everything runs in network namespaces made here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "tests/support/host_lab.h"

namespace {

const char* kMac = "02:5E:10:00:00:02";
const char* kServer = "198.51.100.2";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    for (const std::string& l : Lines(text)) n += l == line;
    return n;
}

int CountPrefix(const std::string& text, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : Lines(text)) n += l.rfind(prefix, 0) == 0;
    return n;
}

bool HasTool(const std::string& tool) { return RunQuiet("command -v " + tool) == 0; }

// An X server of our own (Xvfb picks a free display), for the rows where a
// user closes the window.
class VirtualScreen {
public:
    bool Start(const std::string& folder) {
        out_ = folder + "/xvfb.out";
        if (!xvfb_.Start({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                         {kToolPath}, out_, folder + "/xvfb.err"))
            return false;
        for (int i = 0; i < 100; ++i) {
            std::string number = ReadFile(out_);
            if (!number.empty() && number.back() == '\n') {
                display_ = ":" + number.substr(0, number.size() - 1);
                return true;
            }
            usleep(100000);
        }
        return false;
    }
    const std::string& Display() const { return display_; }
    // The program's window once it is mapped, or "" after 20 s.
    std::string FindWindow() {
        std::string found = RunOutput("DISPLAY=" + display_ +
                                      " timeout 20 xdotool search --sync --onlyvisible --name '^Zorbelfink - '");
        return found.substr(0, found.find('\n'));
    }
    bool Run(const std::string& command) { return RunQuiet("DISPLAY=" + display_ + " " + command) == 0; }

private:
    ChildProcess xvfb_;
    std::string out_, display_;
};

enum Way {
    NeverAnswers,
    NoServer,
    NoRoute,
    NoIcmp,
    UnknownWord,
    InvalidMac,
    NoDeviceMac,
    NegativeTimeout,
    ThisMachine,
    BadBroadcast,
    BadWord,  // the row's words after an otherwise good command line
    EscapeKey,
    CloseBox,
    Sigterm,
    Sigint,
    Sighup,
};

struct Row {
    const char* name;
    Way way;
    bool status;
    int code;
    // When the run ended: from the program's start, or for a signal or a
    // window event from the moment it was sent.
    long long fromMs, toMs;
    const char* line;   // told exactly once on standard error ("" none)
    const char* also;   // a second line, when the run went on to its time-out
    const char* words = "";  // BadWord: what follows `timeout`, split at spaces
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const char* kGiveUp = "zorbelfink: server 198.51.100.2: no answer after 4 s, giving up";
const char* kNoPacket = "zorbelfink: magic packet not sent: network unreachable";
// a server on the link that never answers: only it can tell whether the packet came
const char* kListenHint =
    "zorbelfink: server 198.51.100.2: hint: run `zorbelfink listen` on the server to see whether the packet arrives";
const char* kNoIcmp =
    "zorbelfink: cannot ping: no ICMP socket allowed. Allow ping sockets for your group (sysctl "
    "net.ipv4.ping_group_range=\"0 2147483647\") or give the program the right with setcap cap_net_raw+ep";
const char* kBadMac =
    "zorbelfink: mac '02:5E:10:00:00' is not a MAC address: six pairs of hex digits";
const char* kNoServer = "zorbelfink: no server given: nothing to wait for";
const char* kNoDeviceMac =
    "zorbelfink: mac 'FF:FF:FF:FF:FF:FF' is no device's MAC address: no magic packet is sent";
const char* kThisMachine = "zorbelfink: 198.51.100.1 is this machine";
const char* kSubnetServer = "zorbelfink: 198.51.100.255 is a broadcast address";
const char* kSubnetGiveUp = "zorbelfink: server 198.51.100.255: no answer after 4 s, giving up";
const char* kBareBroadcast = "zorbelfink: broadcast has no address; only the usual broadcast is sent";

// Runs that go on without `status` end at their time-out of 4 s (plus the
// worker wait and the start-up); with `status` the bad command line ends at
// once and the incurable errors in the first pass.
const Row kRows[] = {
    {"never_answers_status", NeverAnswers, true, 1, 4000, 5500, kGiveUp, kListenHint},
    {"never_answers", NeverAnswers, false, 0, 4000, 5500, kGiveUp, kListenHint},
    {"no_server_status", NoServer, true, 2, 0, 1500, kNoServer, ""},
    {"no_server", NoServer, false, 0, 2400, 4000, kNoServer, ""},
    {"no_route_status", NoRoute, true, 3, 500, 2500, kNoPacket, ""},
    {"no_route", NoRoute, false, 0, 4000, 5500, kNoPacket, kGiveUp},
    {"no_icmp_status", NoIcmp, true, 3, 1000, 2800, kNoIcmp, ""},
    {"no_icmp", NoIcmp, false, 0, 4000, 5500, kNoIcmp, kGiveUp},
    {"unknown_word_status", UnknownWord, true, 2, 0, 1500, "zorbelfink: Unknown parameter: foo", ""},
    {"unknown_word", UnknownWord, false, 0, 4000, 5500, "zorbelfink: Unknown parameter: foo", kGiveUp},
    {"invalid_mac_status", InvalidMac, true, 2, 0, 1500, kBadMac, ""},
    {"invalid_mac", InvalidMac, false, 0, 4000, 5500, kBadMac, kGiveUp},
    {"no_device_mac_status", NoDeviceMac, true, 2, 0, 1500, kNoDeviceMac, ""},
    {"no_device_mac", NoDeviceMac, false, 0, 4000, 5500, kNoDeviceMac, kGiveUp},
    // "never" is no bound a script can rely on (without status it stays "never")
    {"negative_timeout_status", NegativeTimeout, true, 2, 0, 1500, "zorbelfink: timeout '-4000' is negative; 0 is used", ""},
    {"timeout_abc_status", BadWord, true, 2, 0, 1500, "zorbelfink: timeout 'abc' is not a number; 0 is used", "",
     "timeout abc"},
    // this machine answers at once: a script would go on with its server asleep
    {"this_machine_status", ThisMachine, true, 2, 0, 1500, kThisMachine, ""},
    {"this_machine", ThisMachine, false, 0, 0, 4000, kThisMachine, "zorbelfink: server 198.51.100.1: green"},
    // a name is no further destination: told before the run, or when the packet goes
    {"bad_broadcast_status", BadBroadcast, true, 2, 0, 1500, "zorbelfink: broadcast 'nas.lan': not an IPv4 address", ""},
    {"bad_broadcast", BadBroadcast, false, 0, 4000, 5500,
     "zorbelfink: broadcast 'nas.lan': not an IPv4 address; no packet sent there", kGiveUp},
    // a value the run cannot use is no run a script asked for; without status it is told and the run goes on
    {"broadcast_server_status", BadWord, true, 2, 0, 1500, "zorbelfink: 255.255.255.255 is a broadcast address", "",
     "server 255.255.255.255"},
    {"subnet_broadcast_server_status", BadWord, true, 2, 0, 1500, kSubnetServer, "", "server 198.51.100.255"},
    {"subnet_broadcast_server", BadWord, false, 0, 4000, 5500, kSubnetServer, kSubnetGiveUp, "server 198.51.100.255"},
    {"bare_broadcast_status", BadWord, true, 2, 0, 1500, kBareBroadcast, "", "broadcast"},
    {"bare_broadcast", BadWord, false, 0, 4000, 5500, kBareBroadcast, kGiveUp, "broadcast"},
    {"service_0_status", BadWord, true, 2, 0, 1500,
     "zorbelfink: service '0' is not a port (1 to 65535); no port is checked", "", "service 0"},
    {"service_65536_status", BadWord, true, 2, 0, 1500,
     "zorbelfink: service '65536' is not a port (1 to 65535); no port is checked", "", "service 65536"},
    {"service_abc_status", BadWord, true, 2, 0, 1500,
     "zorbelfink: service 'abc' is not a port (1 to 65535); no port is checked", "", "service abc"},
    {"service_negative_status", BadWord, true, 2, 0, 1500,
     "zorbelfink: service '-22' is not a port (1 to 65535); no port is checked", "", "service -22"},
    {"service_abc", BadWord, false, 0, 4000, 5500,
     "zorbelfink: service 'abc' is not a port (1 to 65535); no port is checked", kGiveUp, "service abc"},
    {"wakeport_65536_status", BadWord, true, 2, 0, 1500,
     "zorbelfink: wakeport '65536' is not a port (0 to 65535); the default port is used", "", "wakeport 65536"},
    {"wakeport_negative_status", BadWord, true, 2, 0, 1500,
     "zorbelfink: wakeport '-1' is not a port (0 to 65535); the default port is used", "", "wakeport -1"},
    {"wakeport_abc_status", BadWord, true, 2, 0, 1500,
     "zorbelfink: wakeport 'abc' is not a port (0 to 65535); the default port is used", "", "wakeport abc"},
    {"wakeport_65536", BadWord, false, 0, 4000, 5500,
     "zorbelfink: wakeport '65536' is not a port (0 to 65535); the default port is used", kGiveUp, "wakeport 65536"},
    {"escape_status", EscapeKey, true, 4, 0, 1500, "", ""},
    {"escape", EscapeKey, false, 0, 0, 1500, "", ""},
    {"close_box_status", CloseBox, true, 4, 0, 1500, "", ""},
    {"close_box", CloseBox, false, 0, 0, 1500, "", ""},
    {"sigterm_status", Sigterm, true, 143, 0, 1500, "zorbelfink: stopped by SIGTERM", ""},
    {"sigterm", Sigterm, false, 0, 0, 1500, "zorbelfink: stopped by SIGTERM", ""},
    {"sigint_status", Sigint, true, 130, 0, 1500, "zorbelfink: stopped by SIGINT", ""},
    {"sigint", Sigint, false, 0, 0, 1500, "zorbelfink: stopped by SIGINT", ""},
    {"sighup_status", Sighup, true, 129, 0, 1500, "zorbelfink: stopped by SIGHUP", ""},
    {"sighup", Sighup, false, 0, 0, 1500, "zorbelfink: stopped by SIGHUP", ""},
};

// The program's host and a server that never wakes (see HostLab::JoinTwoHosts);
// or, for a packet with no way out, a namespace with nothing but loopback.
class ScriptRun : public HostLab {
protected:
    void MakeHosts() { JoinTwoHosts(kMac); }
    void StartPeer(long long bootDelayMs) { HostLab::StartPeer(kMac, bootDelayMs); }
};

// Half a second from a stop signal to the exit, with a window on a virtual
// screen: close to what a loaded machine shows, so these run alone.
class ScriptRunTimed : public ScriptRun {};

// Runs alone (see zf_add_gtest): its bounds lie within about a second of the
// figures a run on a quiet machine shows.
class ExitTableTimed : public ScriptRun, public ::testing::WithParamInterface<Row> {};

TEST_P(ExitTableTimed, CodeTimeAndLine) {
    const Row& row = GetParam();
    std::string ns;
    if (row.way == NoRoute) {
        ns = lab_.Add("l");
        ASSERT_FALSE(ns.empty());
    } else {
        MakeHosts();
        StartPeer(100000000);  // never wakes within the test
        ns = client_;
    }
    const bool window = row.way == EscapeKey || row.way == CloseBox;
    VirtualScreen screen;
    if (window) {
        if (!HasTool("Xvfb") || !HasTool("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup.sh test)";
        ASSERT_TRUE(screen.Start(home_.path().toStdString())) << "Xvfb did not start";
    }

    // no ICMP: nobody, no CAP_NET_RAW, and ping sockets left at the kernel's "1 0"
    std::vector<std::string> argv = InNamespace(ns, row.way == NoIcmp ? RunAs::NobodyWithoutPingSockets : RunAs::Root);
    argv.push_back(ZF_BINARY);
    // `status` first: an empty parameter ends the parameters
    if (row.status) argv.push_back("status");
    const std::string timeout = window || row.way >= Sigterm ? "20000" : "4000";
    switch (row.way) {
        case NoServer: argv.insert(argv.end(), {"server", ""}); break;
        case UnknownWord: argv.insert(argv.end(), {"foo", "server", kServer, "mac", kMac, "timeout", timeout}); break;
        case InvalidMac: argv.insert(argv.end(), {"server", kServer, "mac", "02:5E:10:00:00", "timeout", timeout}); break;
        case NoDeviceMac: argv.insert(argv.end(), {"server", kServer, "mac", "ff:ff:ff:ff:ff:ff", "timeout", timeout}); break;
        case NegativeTimeout: argv.insert(argv.end(), {"server", kServer, "mac", kMac, "timeout", "-" + timeout}); break;
        case ThisMachine: argv.insert(argv.end(), {"server", "198.51.100.1", "mac", kMac, "timeout", timeout}); break;
        case BadBroadcast:
            argv.insert(argv.end(), {"server", kServer, "mac", kMac, "broadcast", "nas.lan", "timeout", timeout});
            break;
        default: argv.insert(argv.end(), {"server", kServer, "mac", kMac, "timeout", timeout}); break;
    }
    if (row.way == BadWord) {
        std::istringstream words(row.words);
        for (std::string word; words >> word;) argv.push_back(word);
    }

    ChildProcess child;
    ASSERT_TRUE(Start(child, argv, window ? screen.Display() : ""));
    long long eventAt = -1;
    if (window) {
        std::string id = screen.FindWindow();
        ASSERT_FALSE(id.empty()) << "no window within 20 s";
        usleep(2000 * 1000);
        eventAt = MonotonicMs();
        if (row.way == EscapeKey)
            ASSERT_TRUE(screen.Run("xdotool windowfocus --sync " + id + " key Escape"));
        else
            ASSERT_TRUE(screen.Run(std::string(X_CLOSE) + " " + id));
    } else if (row.way >= Sigterm) {
        usleep(2000 * 1000);
        eventAt = MonotonicMs();
        kill(child.pid, row.way == Sigterm ? SIGTERM : row.way == Sigint ? SIGINT : SIGHUP);
    }
    long long endMs = 0;
    const int code = child.Wait(30000, &endMs);
    const std::string err = Err();
    const long long tookMs = endMs - (eventAt >= 0 ? eventAt : child.startMs);
    std::cout << "observed " << row.name << ": exit " << code << ", ended " << tookMs
              << (eventAt >= 0 ? " ms after the event" : " ms after the start") << "\n";

    EXPECT_EQ(code, row.code) << err;
    EXPECT_GE(tookMs, row.fromMs) << err;
    EXPECT_LE(tookMs, row.toMs) << err;
    if (*row.line) {
        EXPECT_EQ(CountLines(err, row.line), 1) << err;
    } else {
        EXPECT_EQ(CountPrefix(err, "zorbelfink: "), 0) << err;  // a window shows, nothing is printed
    }
    if (*row.also) {
        EXPECT_EQ(CountLines(err, row.also), 1) << err;
    }
    // a run that gave up, or was cut short, never lingers: the bounds above say so;
    // a bad command line with `status` never starts the run
    if (row.code == 2) {
        EXPECT_EQ(MagicPacketsSeen(), 0);
        EXPECT_EQ(CountPrefix(PeerLogText(), "echo "), 0) << "pinged before it stopped";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ExitTableTimed, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& param) { return std::string(param.param.name); });

// A stop signal is never held by a modal box: the unknown-parameter message
// box waits for its OK (and the help viewer for its close), yet a logout or a
// service stop ends the program at once.
TEST_F(ScriptRunTimed, StopSignalEndsARunWhoseMessageBoxIsOpen) {
    if (!HasTool("Xvfb") || !HasTool("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup.sh test)";
    VirtualScreen screen;
    ASSERT_TRUE(screen.Start(home_.path().toStdString())) << "Xvfb did not start";
    const std::string ns = lab_.Add("l");
    ASSERT_FALSE(ns.empty());
    const std::vector<std::string> unknown = {"status", "foo", "server", kServer, "mac", kMac};
    // the box's title is the program's name with its version, the help's after "Help"
    const struct {
        int signal;
        int code;
        std::vector<std::string> args;
        const char* title;
    } cases[] = {
        {SIGTERM, 143, unknown, "^Zorbelfink v"},
        {SIGINT, 130, unknown, "^Zorbelfink v"},
        {SIGHUP, 129, unknown, "^Zorbelfink v"},
        {SIGTERM, 143, {"status", "help"}, "^Help - Zorbelfink v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + " " + c.args[1]);
        ChildProcess child;
        ASSERT_TRUE(Start(child, ProgramArgv(ns, c.args), screen.Display()));
        const std::string box = RunOutput("DISPLAY=" + screen.Display() +
                                          " timeout 20 xdotool search --sync --onlyvisible --name '" + c.title + "'");
        ASSERT_FALSE(box.empty()) << "no modal window within 20 s";
        usleep(300 * 1000);
        ASSERT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the box did not wait for its OK";
        const long long sentAt = MonotonicMs();
        kill(child.pid, c.signal);
        long long endMs = 0;
        const int code = child.Wait(20000, &endMs);
        std::cout << "observed signal " << c.signal << " with '" << c.args[1] << "' open: exit " << code;
        if (endMs > 0) std::cout << ", ended " << endMs - sentAt << " ms after the signal\n";
        else std::cout << ", still running 20 s after the signal\n";
        EXPECT_EQ(code, c.code) << Err();
        EXPECT_LE(endMs - sentAt, 500) << Err();
    }
}

// --- host names from test copies of /etc/hosts and /etc/ethers

class HostNames : public ScriptRun {
protected:
    void SetUp() override {
        ScriptRun::SetUp();
        if (IsSkipped()) return;
        MakeHosts();
        Write("hosts", "127.0.0.1 localhost\n198.51.100.1 gw\n198.51.100.2 nas\n");
        Write("ethers", std::string(kMac) + " nas\n");
        Write("nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\nethers: files\n");
    }

    void Write(const std::string& name, const std::string& text) {
        // in place: a bind mount shows the file it was made on, not a renamed new one
        std::ofstream out(Path(name), std::ios::trunc);
        out << text;
    }

    // The program in a private mount namespace where /etc/hosts, /etc/ethers
    // and /etc/nsswitch.conf are the test's copies. The machine has no
    // /etc/ethers of its own to bind over, so /etc gets an overlay first,
    // which lives and dies with that namespace.
    std::vector<std::string> Argv(const std::vector<std::string>& args) {
        const std::string t = home_.path().toStdString();
        const std::string script =
            "set -e\n"
            "if [ ! -e /etc/ethers ]; then\n"
            "  mount -t tmpfs zf-etc '" + t + "/ov'\n"
            "  mkdir '" + t + "/ov/upper' '" + t + "/ov/work'\n"
            "  : > '" + t + "/ov/upper/ethers'\n"
            "  mount -t overlay zf-etc -o lowerdir=/etc,upperdir='" + t + "/ov/upper',workdir='" + t + "/ov/work' /etc\n"
            "fi\n"
            "for f in hosts ethers nsswitch.conf; do mount --bind '" + t + "/'$f /etc/$f; done\n"
            "exec \"$@\"\n";
        mkdir((t + "/ov").c_str(), 0755);
        std::vector<std::string> argv = InNamespace(client_);
        argv.insert(argv.end(), {"unshare", "-m", "sh", "-c", script, "zf", ZF_BINARY});
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    RunResult Run(const std::vector<std::string>& args, const std::function<void()>& during = {}) {
        return HostLab::Run(Argv(args), 60000, [&](ChildProcess&) {
            if (during) during();
        });
    }
};

TEST_F(HostNames, ServerAndMacByName) {
    StartPeer(1000);
    RunResult r = Run({"status", "server", "nas", "mac", "nas", "router", "gw", "timeout", "20000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountLines(r.err, "zorbelfink: router gw 198.51.100.1: green"), 1) << r.err;
    EXPECT_EQ(CountLines(r.err, "zorbelfink: server nas 198.51.100.2: green"), 1) << r.err;
    EXPECT_GE(MagicPacketsSeen(), 1) << "the MAC from /etc/ethers did not wake the peer";
}

TEST_F(HostNames, MissingMacIsTakenFromEthersByNameOrByAddress) {
    for (const char* server : {"nas", kServer}) {
        SCOPED_TRACE(server);
        StartPeer(500);
        RunResult r = Run({"status", "server", server, "timeout", "20000"});
        peer_.Stop();
        EXPECT_EQ(r.status, 0) << r.err;
        // by the address: its name from /etc/hosts, then that name in /etc/ethers
        EXPECT_EQ(CountLines(r.err, std::string("zorbelfink: server ") + server +
                                        ": MAC 02:5E:10:00:00:02 from /etc/ethers (" + server + ")"),
                  1)
            << r.err;
        EXPECT_GE(MagicPacketsSeen(), 1);
    }
}

TEST_F(HostNames, ANameThatResolvesOnlyLaterIsWaitedFor) {
    StartPeer(-1);
    long long addedAt = 0;
    RunResult r = Run({"status", "server", "late", "mac", kMac, "timeout", "30000"}, [&] {
        usleep(3000 * 1000);
        Write("hosts", "127.0.0.1 localhost\n198.51.100.2 nas late\n");
        addedAt = MonotonicMs();
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountLines(r.err, "zorbelfink: server 'late': cannot resolve"), 1) << r.err;
    EXPECT_EQ(CountLines(r.err, "zorbelfink: server late 198.51.100.2: green"), 1) << r.err;
    std::cout << "observed: 'late' added after 3 s, run ended after " << r.TookMs() << " ms\n";
    EXPECT_GT(r.TookMs(), 3000);
    // within one slow pass (4 x 1200 ms at most) plus the worker wait and the linger
    EXPECT_LT(r.TookMs(), 3000 + 4 * 1200 + 1500 + 1500) << r.err;
    EXPECT_GT(addedAt, 0);
}

// Runs alone (see zf_add_gtest): its bounds lie within about a second of the
// figures a run on a quiet machine shows.
class HostNamesTimed : public HostNames {};

TEST_F(HostNamesTimed, ANameThatNeverResolvesEndsAtTheTimeOut) {
    RunResult r = Run({"status", "server", "nosuch.invalid", "mac", kMac, "timeout", "3000"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(CountLines(r.err, "zorbelfink: server 'nosuch.invalid': cannot resolve"), 1) << r.err;
    EXPECT_EQ(CountLines(r.err, "zorbelfink: server nosuch.invalid: no answer after 3 s, giving up"), 1) << r.err;
    EXPECT_GE(r.TookMs(), 3000);
    EXPECT_LT(r.TookMs(), 4500);
}

}  // namespace
