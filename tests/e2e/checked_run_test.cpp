// The server step's checks beyond the echo, end to end and headless: another
// host at the server's address, a service port that opens late, refuses, or
// serves a host that drops pings; the route shown on the first line; and the
// packet options on the wire.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "tests/support/host_lab.h"
#include "tests/support/wire_tap.h"

namespace {

const char* kWokenMac = "02:5A:46:4B:00:02";
const char* kOtherMac = "02:5A:46:4B:00:07";
const char* kServer = "198.51.100.2";
const std::string kRetry = "1200";
constexpr long long kRetryMs = 1200;
// A run's tail after the server passed: the worker wait and one second of linger.
constexpr long long kTailMs = 400 + 1000 + 1000;

// The client reaches a switch (a bridge in a namespace of its own) on which
// the server, and for some tests another host, hang; all in 198.51.100.0/25.
class CheckedRun : public HostLab {
protected:
    void SetUp() override {
        HostLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        client_ = lab_.Add("c");
        lan_ = lab_.Add("l");
        server_ = lab_.Add("s");
        ASSERT_FALSE(client_.empty() || lan_.empty() || server_.empty()) << "ip netns add failed";
        for (const std::string& ns : {client_, lan_, server_}) Quieten(ns);
        ASSERT_TRUE(NetnsLab::Ip(lan_, "link add br0 type bridge"));
        ASSERT_TRUE(NetnsLab::Ip(lan_, "link set br0 up"));
        ASSERT_TRUE(Plug(client_, "zc0", "02:00:00:00:00:01"));
        ASSERT_TRUE(NetnsLab::Ip(client_, "addr add 198.51.100.1/25 dev zc0"));
        ASSERT_TRUE(Plug(server_, "zs0", kWokenMac));
    }

    static void Quieten(const std::string& ns) {
        NetnsLab::Exec(ns, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1");
        NetnsLab::Exec(ns, "sysctl -qw net.ipv6.conf.default.disable_ipv6=1");
    }

    // A veth from `ns` (named `name`, with `mac`) to a port of the switch.
    bool Plug(const std::string& ns, const std::string& name, const std::string& mac) {
        const std::string port = "zb" + std::to_string(++ports_);
        return NetnsLab::Ip(lan_, "link add " + port + " type veth peer name " + name + " address " + mac +
                                      " netns " + ns) &&
               NetnsLab::Ip(lan_, "link set " + port + " master br0") &&
               NetnsLab::Ip(lan_, "link set " + port + " up") && NetnsLab::Ip(ns, "link set " + name + " up");
    }

    // The server holds its address and runs the sleeping host: it answers pings
    // `bootDelayMs` after the first magic packet (from the start when negative).
    void StartServer(int bootDelayMs, bool holdsAddress = true) {
        if (holdsAddress) {
            ASSERT_TRUE(NetnsLab::Ip(server_, std::string("addr add ") + kServer + "/25 dev zs0"));
        }
        StartPeer(kWokenMac, bootDelayMs);
    }

    // A listening socket on `port` inside the server's namespace.
    int Listen(int port) {
        NetnsEnter inside(server_);
        if (!inside.ok()) return -1;
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(static_cast<uint16_t>(port));
        if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(fd, 16) != 0)) {
            close(fd);
            return -1;
        }
        return fd;
    }

    void StartProgram(const std::vector<std::string>& args, RunAs who = RunAs::Root) {
        ASSERT_TRUE(Start(program_, ProgramArgv(client_, args, who)));
    }

    // Waits for the program to end by itself; its exit status, or -1.
    int Finish(long long timeoutMs, long long* endMs) { return program_.Wait(timeoutMs, endMs); }

    // Ends a run that does not end by itself, as a window close would.
    int StopAfter(long long ms) {
        usleep(static_cast<useconds_t>(ms * 1000));
        kill(program_.pid, SIGTERM);
        return program_.Wait(ms + 20000);
    }

    bool ErrShows(const std::string& text, long long withinMs) {
        for (long long waited = 0; waited < withinMs; waited += 20) {
            if (Err().find(text) != std::string::npos) return true;
            usleep(20000);
        }
        return Err().find(text) != std::string::npos;
    }

    std::string FirstLine() { return Err().substr(0, Err().find('\n')); }

    std::string lan_;
    ChildProcess program_;
    int ports_ = 0;
};

// ---- the right host ----------------------------------------------------------

const std::string kOtherHostLine =
    std::string("zorbelfink: 198.51.100.2 answers from ") + kOtherMac + ", not the woken " + kWokenMac +
    ": another host has this address?\n";

class OtherHost : public CheckedRun {
protected:
    // The server sleeps without its address (it moved); a third host took it.
    void SetUp() override {
        CheckedRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        other_ = lab_.Add("o");
        ASSERT_FALSE(other_.empty());
        Quieten(other_);
        ASSERT_TRUE(Plug(other_, "zo0", kOtherMac));
        ASSERT_TRUE(NetnsLab::Ip(other_, std::string("addr add ") + kServer + "/25 dev zo0"));
        StartServer(1000000, false);
    }
    std::string other_;
};

TEST_F(OtherHost, IsToldOnceAndTheRunStillEndsByDefault) {
    StartProgram({"server", kServer, "mac", kWokenMac, "retry", kRetry});
    long long end = 0;
    ASSERT_EQ(Finish(30000, &end), 0) << Err();
    EXPECT_EQ(Count(Err(), kOtherHostLine), 1u) << Err();
    EXPECT_EQ(Count(Err(), "zorbelfink: server 198.51.100.2: green\n"), 1u) << Err();
    EXPECT_LT(end - program_.startMs, 4 * kRetryMs + kTailMs) << Err();
}

TEST_F(OtherHost, DoesNotCountWithVerifyAndTheCycleGoesOnWaking) {
    StartProgram({"server", kServer, "mac", kWokenMac, "retry", kRetry, "verify"});
    EXPECT_EQ(StopAfter(9000), 0);
    const std::string err = Err();
    EXPECT_EQ(Count(err, kOtherHostLine), 1u) << err;
    EXPECT_NE(err.find("zorbelfink: server 198.51.100.2: red\n"), std::string::npos) << err;
    EXPECT_EQ(err.find(": green"), std::string::npos) << err;
    EXPECT_GE(MagicPacketsSeen(), 2) << "the cycle stopped waking";
}

// Runs alone (see zf_add_gtest): its bounds lie within about a second of the
// figures a run on a quiet machine shows.
class OtherHostTimed : public OtherHost {};

TEST_F(OtherHostTimed, GivesUpWithItsReasonAndExitCodeOneUnderStatus) {
    StartProgram({"status", "timeout", "5000", "server", kServer, "mac", kWokenMac, "retry", kRetry, "verify"});
    long long end = 0;
    EXPECT_EQ(Finish(30000, &end), 1) << Err();
    EXPECT_NE(Err().find(std::string("zorbelfink: server 198.51.100.2: another host answers at this address (") +
                         kOtherMac + "), giving up after 5 s\n"),
              std::string::npos)
        << Err();
    EXPECT_GE(end - program_.startMs, 5000);
    EXPECT_LT(end - program_.startMs, 5000 + 2000) << "no linger after giving up";
}

TEST_F(CheckedRun, ServerBehindARouterIsToldOnceThatItsMacCannotBeChecked) {
    // The server's network lies behind the "lan" namespace, which routes.
    ASSERT_TRUE(NetnsLab::Ip(lan_, "addr add 198.51.100.126/25 dev br0"));
    ASSERT_TRUE(NetnsLab::Exec(lan_, "sysctl -qw net.ipv4.ip_forward=1"));
    ASSERT_TRUE(NetnsLab::Ip(client_, "route add default via 198.51.100.126"));
    std::string far = lab_.Add("f");
    ASSERT_FALSE(far.empty());
    Quieten(far);
    ASSERT_TRUE(NetnsLab::Ip(lan_, "link add zr0 type veth peer name zf0 netns " + far));
    ASSERT_TRUE(NetnsLab::Ip(lan_, "addr add 198.51.100.129/25 dev zr0"));
    ASSERT_TRUE(NetnsLab::Ip(lan_, "link set zr0 up"));
    ASSERT_TRUE(NetnsLab::Ip(far, "addr add 198.51.100.130/25 dev zf0"));
    ASSERT_TRUE(NetnsLab::Ip(far, "link set zf0 up"));
    ASSERT_TRUE(NetnsLab::Ip(far, "route add default via 198.51.100.129"));
    StartProgram({"server", "198.51.100.130", "mac", kWokenMac, "retry", kRetry, "verify"});
    long long end = 0;
    ASSERT_EQ(Finish(30000, &end), 0) << Err();
    EXPECT_EQ(Count(Err(), "zorbelfink: 198.51.100.130 is behind the router 198.51.100.126: the MAC that "
                           "answers cannot be checked there\n"),
              1u)
        << Err();
    EXPECT_EQ(Count(Err(), "server 198.51.100.130: green"), 1u) << Err();
}

// A server behind the router that never answers: the give-up line comes with
// the hint that a limited broadcast does not cross the router.
TEST_F(CheckedRun, SilentServerBehindARouterGivesUpWithTheBroadcastHint) {
    ASSERT_TRUE(NetnsLab::Ip(lan_, "addr add 198.51.100.126/25 dev br0"));
    ASSERT_TRUE(NetnsLab::Exec(lan_, "sysctl -qw net.ipv4.ip_forward=1"));
    ASSERT_TRUE(NetnsLab::Ip(client_, "route add default via 198.51.100.126"));
    std::string far = lab_.Add("f");
    ASSERT_FALSE(far.empty());
    Quieten(far);
    ASSERT_TRUE(NetnsLab::Exec(far, "sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
    ASSERT_TRUE(NetnsLab::Ip(lan_, "link add zr0 type veth peer name zf0 netns " + far));
    ASSERT_TRUE(NetnsLab::Ip(lan_, "addr add 198.51.100.129/25 dev zr0"));
    ASSERT_TRUE(NetnsLab::Ip(lan_, "link set zr0 up"));
    ASSERT_TRUE(NetnsLab::Ip(far, "addr add 198.51.100.130/25 dev zf0"));
    ASSERT_TRUE(NetnsLab::Ip(far, "link set zf0 up"));
    ASSERT_TRUE(NetnsLab::Ip(far, "route add default via 198.51.100.129"));
    StartProgram({"server", "198.51.100.130", "mac", kWokenMac, "retry", kRetry, "timeout", "3000"});
    long long end = 0;
    ASSERT_EQ(Finish(30000, &end), 0) << Err();
    EXPECT_EQ(Count(Err(), "zorbelfink: server 198.51.100.130: no answer after 3 s, giving up\n"
                           "zorbelfink: server 198.51.100.130: hint: the server is behind the router 198.51.100.126, "
                           "which a broadcast to 255.255.255.255 does not cross; add broadcast with the server's "
                           "subnet broadcast address (or its own address)\n"),
              1u)
        << Err();
}

// ---- the service ready -------------------------------------------------------

TEST_F(CheckedRun, LateServiceKeepsTheLedYellowUntilThePortAccepts) {
    StartServer(-1);
    StartProgram({"server", kServer, "mac", kWokenMac, "retry", kRetry, "service", "445"});
    ASSERT_TRUE(ErrShows("zorbelfink: server 198.51.100.2: yellow\n", 5000)) << Err();
    usleep(3000 * 1000);
    const long long listenAt = MonotonicMs();
    int listener = Listen(445);
    ASSERT_GE(listener, 0);
    long long end = 0;
    EXPECT_EQ(Finish(30000, &end), 0) << Err();
    close(listener);
    const std::string err = Err();
    EXPECT_EQ(Count(err, "zorbelfink: 198.51.100.2: port 445 refused\n"), 1u) << err;
    const size_t yellow = err.find("server 198.51.100.2: yellow");
    const size_t green = err.find("server 198.51.100.2: green");
    ASSERT_NE(green, std::string::npos) << err;
    EXPECT_LT(yellow, green);
    EXPECT_EQ(err.find("server 198.51.100.2: red"), std::string::npos) << "a host that answers is not red\n" << err;
    EXPECT_GT(end, listenAt);
    // Refused tries are repeated every event wait, so the open port is seen
    // within the next server stage at the latest (a slow pass is about three
    // retry periods).
    EXPECT_LT(end - listenAt, 3 * kRetryMs + kTailMs) << err;
}

TEST_F(CheckedRun, HostThatDropsPingsButAcceptsOnThePortIsAwake) {
    StartServer(1000000);  // never answers an echo
    int listener = Listen(445);
    ASSERT_GE(listener, 0);
    StartProgram({"server", kServer, "mac", kWokenMac, "retry", kRetry, "service", "445"});
    long long end = 0;
    EXPECT_EQ(Finish(30000, &end), 0) << Err();
    close(listener);
    EXPECT_EQ(Count(Err(), "zorbelfink: server 198.51.100.2: green\n"), 1u) << Err();
    EXPECT_LT(end - program_.startMs, 4 * kRetryMs + kTailMs) << Err();
}

TEST_F(CheckedRun, RefusingPortNeverEndsTheRunAndStaysYellow) {
    StartServer(-1);
    StartProgram({"server", kServer, "mac", kWokenMac, "retry", kRetry, "service", "445"});
    EXPECT_EQ(StopAfter(8000), 0);
    const std::string err = Err();
    EXPECT_EQ(Count(err, "zorbelfink: 198.51.100.2: port 445 refused\n"), 1u) << err;
    EXPECT_EQ(Count(err, "zorbelfink: server 198.51.100.2: yellow\n"), 1u) << err;
    EXPECT_EQ(err.find(": green"), std::string::npos) << err;
    EXPECT_EQ(err.find(": red"), std::string::npos) << err;
    EXPECT_GE(MagicPacketsSeen(), 2) << "the cycle stopped waking";
}

// Runs alone (see zf_add_gtest): its bounds lie within about a second of the
// figures a run on a quiet machine shows.
class CheckedRunTimed : public CheckedRun {};

TEST_F(CheckedRunTimed, RefusingPortGivesUpWithItsReasonUnderStatus) {
    StartServer(-1);
    StartProgram({"status", "timeout", "4000", "server", kServer, "mac", kWokenMac, "retry", kRetry,
                  "service", "445"});
    long long end = 0;
    EXPECT_EQ(Finish(30000, &end), 1) << Err();
    EXPECT_NE(Err().find("zorbelfink: server 198.51.100.2: port 445 refused, giving up after 4 s\n"), std::string::npos)
        << Err();
    EXPECT_EQ(Err().find(": red"), std::string::npos) << "a host that is up stays yellow\n" << Err();
    EXPECT_LT(end - program_.startMs, 4000 + 2000);
}

// ---- the route shown ---------------------------------------------------------

TEST_F(CheckedRun, FirstLineNamesTheInterfaceThatReachesTheServerNotTheDefault) {
    // The default route leaves by a second interface that does not reach the server.
    std::string other = lab_.Add("d");
    ASSERT_FALSE(other.empty());
    Quieten(other);
    ASSERT_TRUE(NetnsLab::Ip(client_, "link add zd0 type veth peer name zd1 netns " + other));
    ASSERT_TRUE(NetnsLab::Ip(client_, "addr add 198.51.100.129/25 dev zd0"));
    ASSERT_TRUE(NetnsLab::Ip(client_, "link set zd0 up"));
    ASSERT_TRUE(NetnsLab::Ip(other, "addr add 198.51.100.130/25 dev zd1"));
    ASSERT_TRUE(NetnsLab::Ip(other, "link set zd1 up"));
    ASSERT_TRUE(NetnsLab::Ip(client_, "route add default via 198.51.100.130"));
    WireTap wrongWay(other, "zd1");
    ASSERT_TRUE(wrongWay.ok());
    StartServer(2000);
    StartProgram({"server", kServer, "mac", kWokenMac, "retry", kRetry});
    long long end = 0;
    ASSERT_EQ(Finish(40000, &end), 0) << Err();
    EXPECT_NE(FirstLine().find("to 198.51.100.2 via zc0, from 198.51.100.1"), std::string::npos) << Err();
    EXPECT_GE(MagicPacketsSeen(), 1) << "no packet reached the server";
    size_t broadcasts = 0;
    for (const UdpDatagram& d : UdpDatagramsOf(wrongWay.Collect(50, 1024)))
        broadcasts += d.destination == 0xFFFFFFFFu ? 1 : 0;
    EXPECT_EQ(broadcasts, 0u) << "the packet also left by the default route";
}

TEST_F(CheckedRun, FirstLineSaysWhenThereIsNoRoute) {
    StartProgram({"server", "198.51.100.200", "mac", kWokenMac, "retry", kRetry});
    EXPECT_EQ(StopAfter(2000), 0);
    EXPECT_NE(FirstLine().find("no route to 198.51.100.200"), std::string::npos) << Err();
}

// ---- the packet options ------------------------------------------------------

TEST_F(CheckedRun, WakePortAndPasswordGoOnTheWireAndThePasswordNowhereElse) {
    const char* password = "A1:B2:C3:D4:E5:F6";
    WireTap tap(server_, "zs0");
    ASSERT_TRUE(tap.ok());
    StartServer(-1);
    StartProgram({"server", kServer, "mac", kWokenMac, "wakeport", "7", "password", password});
    std::vector<Frame> frames = tap.Collect(3000, 256);
    long long end = 0;
    ASSERT_EQ(Finish(30000, &end), 0) << Err();
    std::vector<UdpDatagram> wakes;
    std::vector<Frame> wakeFrames;
    for (const Frame& frame : frames) {
        for (const UdpDatagram& d : UdpDatagramsOf({frame})) {
            if (d.destination != 0xFFFFFFFFu) continue;
            wakes.push_back(d);
            wakeFrames.push_back(frame);
        }
    }
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_EQ(wakes[0].port, 7);
    ASSERT_EQ(wakes[0].payload.size(), 108u);
    const unsigned char secret[6] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    EXPECT_TRUE(std::equal(secret, secret + 6, wakes[0].payload.begin() + 102));
    for (const std::string& text : {Err(), ReadFile(Path("out.txt"))}) {
        EXPECT_EQ(text.find("A1:B2"), std::string::npos) << text;
        EXPECT_EQ(text.find("a1:b2"), std::string::npos) << text;
    }
    if (RunQuiet("command -v tshark") != 0) GTEST_SKIP() << "tshark is not installed; wire bytes checked only";
    const std::string pcap = Path("wake.pcap");
    ASSERT_TRUE(WritePcap(pcap, wakeFrames));
    EXPECT_EQ(RunOutput("tshark -r " + pcap +
                        " --disable-protocol echo -Y 'wol && udp.dstport == 7' -T fields -e _ws.col.Info 2>/dev/null | "
                        "grep -c ', password a1:b2:c3:d4:e5:f6$'"),
              "1\n");
}

// `password @FILE`: the password comes from a file only its owner may read,
// so it stands neither in the command line nor anywhere another user can
// read it; a file that others may read is refused before anything is sent.
TEST_F(CheckedRun, PasswordFromAFileGoesOnTheWireAndAnOpenFileIsRefused) {
    const std::string file = Path("wol-password");
    WireTap tap(server_, "zs0");
    ASSERT_TRUE(tap.ok());
    StartServer(-1);
    for (mode_t mode : {0600, 0644}) {
        SCOPED_TRACE(mode);
        {
            std::ofstream out(file, std::ios::trunc);
            out << "A1:B2:C3:D4:E5:F6\n";
        }
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        StartProgram({"status", "server", kServer, "mac", kWokenMac, "password", "@" + file});
        long long end = 0;
        const int code = Finish(30000, &end);
        // The tap's socket holds what came while the run lasted, however
        // slowly a loaded machine started it.
        std::vector<UdpDatagram> wakes;
        for (const UdpDatagram& d : UdpDatagramsOf(tap.Collect(300, 256)))
            if (d.destination == 0xFFFFFFFFu) wakes.push_back(d);
        if (mode == 0600) {
            EXPECT_EQ(code, 0) << Err();
            ASSERT_EQ(wakes.size(), 1u) << Err();
            ASSERT_EQ(wakes[0].payload.size(), 108u);
            const unsigned char secret[6] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
            EXPECT_TRUE(std::equal(secret, secret + 6, wakes[0].payload.begin() + 102));
        } else {
            EXPECT_EQ(code, 2) << Err();
            EXPECT_EQ(Count(Err(), "zorbelfink: magic packet not sent: password file '" + file +
                                       "' may be read by other users (mode 0644): it must be 0600 or stricter\n"),
                      1u)
                << Err();
            EXPECT_TRUE(wakes.empty());
        }
        EXPECT_EQ(Err().find("A1:B2"), std::string::npos) << Err();
    }
}

// A process that holds a password cannot be dumped to a core file nor read
// by another process of its user: the kernel then gives its /proc files to root.
TEST_F(CheckedRun, AProcessHoldingAPasswordIsNotDumpable) {
    const std::string file = Path("wol-password");
    {
        std::ofstream out(file, std::ios::trunc);
        out << "01:02:03:04\n";
    }
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);  // nobody's own file
    StartServer(1000000);  // never wakes within the test
    const struct {
        std::vector<std::string> password;
        uid_t owner;
    } cases[] = {
        {{}, 65534},
        {{"password", "01:02:03:04"}, 0},
        {{"password", "@" + file}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.empty() ? "no password" : c.password[1]);
        std::vector<std::string> args = {"server", kServer, "mac", kWokenMac};
        args.insert(args.end(), c.password.begin(), c.password.end());
        unlink(Path("err.txt").c_str());  // the start line looked for is this run's
        StartProgram(args, RunAs::Nobody);
        ASSERT_TRUE(ErrShows("zorbelfink: waking ", 10000)) << Err();
        struct stat info {};
        ASSERT_EQ(stat(("/proc/" + std::to_string(program_.pid) + "/status").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        const int code = StopAfter(0);
        EXPECT_EQ(code, 0) << Err();
        EXPECT_EQ(Err().find("magic packet not sent"), std::string::npos) << Err();
    }
}

TEST_F(CheckedRun, PortZeroWithoutTheRightIsToldAndPortNineUsed) {
    StartServer(-1);
    StartProgram({"server", kServer, "mac", kWokenMac, "wakeport", "0"}, RunAs::Nobody);
    long long end = 0;
    ASSERT_EQ(Finish(30000, &end), 0) << Err();
    EXPECT_EQ(Count(Err(), "zorbelfink: magic packet sent to port 9: port 0 needs CAP_NET_RAW\n"), 1u) << Err();
    EXPECT_NE(PeerLogText().find(" 9\n"), std::string::npos) << PeerLogText();
}

class BadPassword : public CheckedRun, public ::testing::WithParamInterface<bool> {};

TEST_P(BadPassword, IsAClearErrorAndSendsNothing) {
    const bool status = GetParam();
    WireTap tap(server_, "zs0");
    ASSERT_TRUE(tap.ok());
    StartServer(-1);
    std::vector<std::string> args = {"server", kServer, "mac", kWokenMac, "password", "01:02:03:04:05"};
    if (status) args.insert(args.begin(), "status");
    StartProgram(args);
    long long end = 0;
    // A bad command line is 2 under `status`; without it the run goes on, without a packet.
    EXPECT_EQ(Finish(30000, &end), status ? 2 : 0) << Err();
    const std::string err = Err();
    EXPECT_NE(err.find("password must be 4 or 6 bytes"), std::string::npos) << err;
    EXPECT_EQ(err.find("01:02:03:04:05"), std::string::npos) << "the secret was echoed\n" << err;
    size_t broadcasts = 0;
    for (const UdpDatagram& d : UdpDatagramsOf(tap.Collect(200, 1024)))
        broadcasts += d.destination == 0xFFFFFFFFu ? 1 : 0;
    EXPECT_EQ(broadcasts, 0u);
    EXPECT_EQ(MagicPacketsSeen(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, BadPassword, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "WithStatus" : "WithoutStatus";
                         });

}  // namespace
