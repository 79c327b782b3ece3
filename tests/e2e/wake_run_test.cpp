// The built program against a sleeping host in a network namespace: it must
// wake it with magic packets and return once the host answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <regex>
#include <thread>
#include <atomic>

#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>

#include "probes/echo_packet.h"
#include "tests/support/host_lab.h"
#include "tests/support/wire_tap.h"

namespace {

const char* kMac = "02:5E:10:00:00:02";
const char* kServer = "198.51.100.2";
constexpr int kRetryMs = 1200;

struct PeerLog {
    long long ready = -1, awake = -1, garp = -1;
    std::vector<std::pair<long long, int>> magic;  // time, UDP port
    std::vector<long long> echoes;                 // times of the echo requests seen
    std::vector<long long> arps;                   // times of the ARP requests seen
};

PeerLog ParsePeerLog(const std::string& text) {
    PeerLog log;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        long long t = 0;
        in >> t;
        if (word == "ready") log.ready = t;
        if (word == "awake") log.awake = t;
        if (word == "garp") log.garp = t;
        if (word == "arp") log.arps.push_back(t);
        if (word == "magic") {
            int port = -1;
            in >> port;
            log.magic.push_back({t, port});
        }
        if (word == "echo") {
            int id = 0, seq = 0;
            in >> id >> seq;
            log.echoes.push_back(t);
        }
    }
    return log;
}

// The program's host and the sleeping server (see HostLab::JoinTwoHosts).
class WakeRun : public HostLab {
protected:
    using Result = RunResult;

    void SetUp() override {
        HostLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        JoinTwoHosts(kMac);
    }

    // Starts the sleeping host: it wakes `bootDelayMs` after the first magic
    // packet (awake from the start when negative).
    void StartPeer(int bootDelayMs, PeerArp arp = PeerArp::Answers) { HostLab::StartPeer(kMac, bootDelayMs, arp); }

    // Starts the program headless in the client namespace.
    bool StartProgram(ChildProcess& child, const std::vector<std::string>& args,
                      const std::string& program = ZF_BINARY, RunAs who = RunAs::Root) {
        return Start(child, ProgramArgv(client_, args, who, program));
    }

    // Runs the program to its end (see StartProgram).
    Result RunProgram(const std::vector<std::string>& args, const std::string& program = ZF_BINARY,
                      RunAs who = RunAs::Root, long long timeoutMs = 60000) {
        return Run(ProgramArgv(client_, args, who, program), timeoutMs);
    }

    PeerLog ReadPeer() const { return ParsePeerLog(PeerLogText()); }
};

// Runs alone (see zf_add_gtest): its bounds lie within about a second of the
// figures a run on a quiet machine shows.
class WakeRunTimed : public WakeRun {};

TEST_F(WakeRun, SleepingServerIsWokenAndTheRunEndsAboutOnePassLater) {
    StartPeer(3000);
    Result r = RunProgram({"server", kServer, "mac", kMac, "retry", std::to_string(kRetryMs)});
    PeerLog log = ReadPeer();
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(log.awake, 0) << "the peer never saw a magic packet";
    // it failed once (red), slowed down, and ended green
    size_t red = r.err.find("server 198.51.100.2: red");
    size_t green = r.err.find("server 198.51.100.2: green");
    ASSERT_NE(red, std::string::npos) << r.err;
    ASSERT_NE(green, std::string::npos) << r.err;
    EXPECT_LT(red, green);
    // a magic packet in every pass, to port 0 with the privilege root has
    ASSERT_GE(log.magic.size(), 2u);
    for (auto& [t, port] : log.magic) EXPECT_EQ(port, 0);
    // slow passes last about 4 stages of which two are skipped: 2 x retry plus 2 waits;
    // the loose bounds allow for a busy machine
    for (size_t i = 1; i < log.magic.size(); ++i) {
        long long gap = log.magic[i].first - log.magic[i - 1].first;
        EXPECT_GT(gap, kRetryMs) << "pass " << i;
        EXPECT_LT(gap, 5 * kRetryMs) << "pass " << i;
    }
    // the last packet went out before the host woke, or in the pass that found it awake
    EXPECT_LT(log.magic.back().first, log.awake + 4 * kRetryMs);
    // done within about one pass after waking (plus worker wait and one second of linger)
    long long afterWake = r.endMs - log.awake;
    EXPECT_GT(afterWake, 0);
    EXPECT_LT(afterWake, 4 * kRetryMs + 1500 + 2000) << r.err;
}

TEST_F(WakeRun, AwakeServerEndsAFastRunInAboutOnePass) {
    for (bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "unprivileged" : "root");
        StartPeer(-1);
        Result r = RunProgram({"server", kServer, "mac", kMac}, ZF_BINARY, unprivileged ? RunAs::Nobody : RunAs::Root);
        PeerLog log = ReadPeer();
        peer_.Stop();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Count(r.err, "server 198.51.100.2: green"), 1u) << r.err;
        EXPECT_EQ(r.err.find(": red"), std::string::npos) << r.err;
        ASSERT_EQ(log.magic.size(), 1u);
        EXPECT_EQ(log.magic[0].second, unprivileged ? 9 : 0);
        // three short stages and the server's answer, then worker wait and linger
        EXPECT_LT(r.endMs - r.startMs, 4 * kRetryMs + 1500 + 2000) << r.err;
    }
}

// The MAC as typed, checked on the server's wire: the bare twelve digits of
// the server's MAC wake it; a text with a letter that is no hex digit, and
// the MACs no device has, send nothing at all (no packet for some other MAC,
// none that every listening adapter takes) and say why once.
TEST_F(WakeRun, MacFormsOnTheWire) {
    struct Case {
        const char* mac;
        bool sends;
        const char* told;  // nullptr: no word expected
    };
    const Case cases[] = {
        {"025e10000002", true, nullptr},
        {"02:5G:10:00:00:02", false,
         "mac '02:5G:10:00:00:02' is not a MAC address: six pairs of hex digits"},
        {"FF:FF:FF:FF:FF:FF", false, "mac 'FF:FF:FF:FF:FF:FF' is no device's MAC address: no magic packet is sent"},
        {"000000000000", false, "mac '00:00:00:00:00:00' is no device's MAC address: no magic packet is sent"},
        {"025E100000020", false, "mac '025E100000020' is neither a MAC address nor a name in /etc/ethers"},
    };
    const unsigned char mac[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x02};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac);
        StartPeer(-1);  // awake: the run ends after one pass
        WireTap tap(server_, serverLink_);
        ASSERT_TRUE(tap.ok());
        Result r = RunProgram({"server", kServer, "mac", c.mac});
        peer_.Stop();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Count(r.err, "server 198.51.100.2: green"), 1u) << r.err;
        std::vector<UdpDatagram> broadcasts;
        for (const UdpDatagram& d : UdpDatagramsOf(tap.Collect(100, 512)))
            if (d.destination == 0xFFFFFFFFu) broadcasts.push_back(d);
        if (c.sends) {
            ASSERT_EQ(broadcasts.size(), 1u) << r.err;
            ASSERT_EQ(broadcasts[0].payload.size(), 102u);
            for (size_t k = 0; k < 16; ++k)
                EXPECT_TRUE(std::equal(
                    mac, mac + 6, broadcasts[0].payload.begin() + static_cast<long>(6 + 6 * k)));
            EXPECT_EQ(ReadPeer().magic.size(), 1u);
        } else {
            EXPECT_TRUE(broadcasts.empty()) << broadcasts.size() << " broadcasts";
        }
        if (c.told != nullptr) {
            EXPECT_EQ(Count(r.err, c.told), 1u) << r.err;
        }
        EXPECT_EQ(r.err.find(" MAC address") != std::string::npos, c.told != nullptr) << r.err;
        // the start line names only a MAC that a packet went to
        EXPECT_EQ(Count(r.err, "zorbelfink: waking "), c.sends ? 1u : 0u) << r.err;
    }
}

// A server address that cannot be another host: this machine answers at
// once (green, as the LED rules say), a broadcast address never does (red);
// both are told once, and the broadcast run goes on until it is stopped.
TEST_F(WakeRun, ServerThatCannotBeAnotherHostIsToldOnce) {
    struct Case {
        const char* server;
        const char* told;
        bool green;
    };
    const Case cases[] = {
        {"127.0.0.1", "zorbelfink: 127.0.0.1 is this machine\n", true},
        {"198.51.100.1", "zorbelfink: 198.51.100.1 is this machine\n", true},
        {"198.51.100.255", "zorbelfink: 198.51.100.255 is a broadcast address\n", false},
        {"255.255.255.255", "zorbelfink: 255.255.255.255 is a broadcast address\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        ChildProcess child;
        ASSERT_TRUE(StartProgram(child, {"server", c.server, "mac", kMac}));
        const std::string server = std::string("server ") + c.server + ": ";
        if (!c.green) {
            // A pass or two: until the red LED is told (within 15 s on a
            // loaded machine), and a second more for what a later pass might add.
            for (int i = 0; i < 150 && Count(Err(), server + "red") == 0; ++i) usleep(100 * 1000);
            usleep(1000 * 1000);
            kill(child.pid, SIGTERM);
        }
        EXPECT_EQ(child.Wait(20000), 0);
        const std::string err = Err();
        EXPECT_EQ(Count(err, c.told), 1u) << err;
        EXPECT_EQ(Count(err, server + "green"), c.green ? 1u : 0u) << err;
        EXPECT_EQ(Count(err, server + "red"), c.green ? 0u : 1u) << err;
    }
}

// Without a window a run first says what it will do, and which number values
// it reads otherwise than typed (the conversion itself stays as it is).
TEST_F(WakeRun, HeadlessRunSaysWhatItDoesAndWhichNumbersItChanged) {
    StartPeer(-1);
    Result r = RunProgram(
        {"server", kServer, "mac", "02-5e-10-00-00-02", "retry", "4294967596", "linger", "1500ms"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string start =
        "zorbelfink: retry '4294967596' is out of range; 1200 is used\n"
        "zorbelfink: linger '1500ms' is not a number; 1500 is used\n"
        "zorbelfink: waking 02:5E:10:00:00:02, checking 198.51.100.2 every 1200 ms; "
        "to 198.51.100.2 via zfe";  // the veth's name, then its source address
    EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
    EXPECT_NE(r.err.find("a, from 198.51.100.1\n", start.size()), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.err, "is out of range"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "waking "), 1u) << r.err;
    peer_.Stop();

    // A long retry time: the line comes at once, not after the first check.
    StartPeer(1000000);
    ChildProcess child;
    ASSERT_TRUE(StartProgram(child, {"server", kServer, "mac", kMac, "retry", "100000"}));
    const std::string line =
        "zorbelfink: waking 02:5E:10:00:00:02, checking 198.51.100.2 every 100000 ms; to 198.51.100.2 via zfe";
    long long seenMs = -1;
    for (int i = 0; i < 500 && seenMs < 0; ++i) {
        if (Err().find(line) != std::string::npos)
            seenMs = MonotonicMs() - child.startMs;
        usleep(10000);
    }
    kill(child.pid, SIGTERM);
    EXPECT_EQ(child.Wait(20000), 0);
    ASSERT_GE(seenMs, 0) << Err();
    EXPECT_LT(seenMs, 3000);
}

// Qt's own command-line options are parameters like any other: Qt never sees
// them, so none ends the run, and each word is reported as unknown, once.
TEST_F(WakeRun, QtOptionsAreOrdinaryUnknownParameters) {
    const std::vector<std::vector<std::string>> options = {
        {"-platform", "nosuch"},     {"-style", "x"},
        {"-display", ":99"},         {"-reverse"},
        {"-qwindowgeometry", "1x1"}, {"-stylesheet", "/nonexistent"},
    };
    StartPeer(-1);
    for (const std::vector<std::string>& option : options) {
        SCOPED_TRACE(option[0]);
        std::vector<std::string> args = option;
        args.insert(args.end(), {"server", kServer, "mac", kMac});
        Result r = RunProgram(args, ZF_BINARY, RunAs::Root, 20000);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& word : option)
            EXPECT_EQ(Count(r.err, "zorbelfink: Unknown parameter: " + word + "\n"), 1u) << r.err;
        EXPECT_EQ(Count(r.err, "zorbelfink: Unknown parameter: "), option.size()) << r.err;
        EXPECT_EQ(Count(r.err, "server 198.51.100.2: green"), 1u) << r.err;
    }
}

// quick: the sleeping host is pinged every tenth of a second, and the run ends
// soon after it starts answering. The figures belong to the benchmark; the
// bounds here only catch a run that fell back to the held schedule.
TEST_F(WakeRunTimed, QuickNoticesAWakingServerAtOnce) {
    StartPeer(2500);
    Result r = RunProgram({"server", kServer, "mac", kMac, "quick", "linger", "0"});
    PeerLog log = ReadPeer();
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(log.awake, 0) << "the peer never saw a magic packet";
    EXPECT_NE(r.err.find("server 198.51.100.2: green"), std::string::npos) << r.err;
    EXPECT_LT(r.endMs - log.awake, 600) << r.err;
    // while it slept: at most ten echoes in any second, and some in every second
    std::vector<long long> asleep;
    for (long long t : log.echoes)
        if (t < log.awake) asleep.push_back(t);
    ASSERT_GE(asleep.size(), 15u);
    for (size_t i = 0; i + 10 < asleep.size(); ++i) EXPECT_GE(asleep[i + 10] - asleep[i], 990) << "echo " << i;
    for (size_t i = 1; i < asleep.size(); ++i) EXPECT_LT(asleep[i] - asleep[i - 1], 400) << "echo " << i;
    for (size_t i = 1; i < log.magic.size(); ++i)
        EXPECT_LE(log.magic[i].first - log.magic[i - 1].first, kRetryMs + 100) << "magic " << i;
}

// Whether more than `most` of these times (sorted) lie within less than
// `spanMs` of each other.
bool MoreThanWithin(const std::vector<long long>& times, size_t most, long long spanMs) {
    for (size_t i = 0; i + most < times.size(); ++i)
        if (times[i + most] - times[i] < spanMs) return true;
    return false;
}
bool MoreThanTenWithin(const std::vector<long long>& times, long long spanMs) {
    return MoreThanWithin(times, 10, spanMs);
}

// A host whose NIC slept answers no ARP. With the capability, while the
// kernel has no MAC for it, both runs frame their echoes straight to the
// woken MAC: quick never more than ten a second, the default run one a pass,
// each after one ARP request of its own. Either way the run ends green, quick
// within a few turns of the wake and the default run within about a pass. A
// host that announces itself at wake is answered at once.
TEST_F(WakeRun, ArpSilentServerIsWokenAndNoticed) {
    struct Case {
        const char* name;
        PeerArp arp;
        std::vector<std::string> extra;
        size_t leastEchoesAsleep;
        long long wakeToEndMs;
    };
    const std::vector<Case> cases = {
        {"quick, silent", PeerArp::Silent, {"quick", "linger", "0"}, 8, 600},
        {"quick, announces", PeerArp::Announce, {"quick", "linger", "0"}, 8, 400},
        {"default, silent", PeerArp::Silent, {}, 1, 4 * kRetryMs + 1500 + 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartPeer(1500, c.arp);
        std::vector<std::string> args = {"server", kServer, "mac", kMac, "retry", std::to_string(kRetryMs)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Result r = RunProgram(args);
        PeerLog log = ReadPeer();
        peer_.Stop();
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_GE(log.awake, 0) << "the peer never saw a magic packet\n" << PeerLogText() << r.err;
        EXPECT_NE(r.err.find("server 198.51.100.2: green"), std::string::npos) << r.err;
        std::vector<long long> asleep;
        for (long long t : log.echoes)
            if (t < log.awake) asleep.push_back(t);
        EXPECT_GE(asleep.size(), c.leastEchoesAsleep) << PeerLogText();
        EXPECT_FALSE(MoreThanTenWithin(asleep, 990)) << PeerLogText();
        if (c.extra.empty()) {
            // The default run's own ARP request comes only beside its echo
            // (once a pass): never more than two in a second.
            std::vector<long long> arps;
            for (long long t : log.arps)
                if (t < log.awake) arps.push_back(t);
            EXPECT_FALSE(MoreThanWithin(arps, 2, 990)) << PeerLogText();
        }
        EXPECT_EQ(log.garp >= 0, c.arp == PeerArp::Announce);
        EXPECT_EQ(Count(PeerLogText(), "garp-failed"), 0u);
        EXPECT_LT(r.endMs - log.awake, c.wakeToEndMs) << r.err;
    }
}

// quick with the capability asks for an ARP-silent server itself every fifth
// echo turn (its echoes go straight to the woken MAC), and the kernel then
// asks nothing; the kernel alone asks once a second, which is all a run
// without the capability gets. Either way no more than ten ARP requests a
// second.
TEST_F(WakeRun, QuickPromptsTheNeighbourEntryOnlyWithTheCapability) {
    for (RunAs who : {RunAs::Root, RunAs::Nobody}) {
        const bool prompts = who == RunAs::Root;
        SCOPED_TRACE(prompts ? "root" : "nobody");
        StartPeer(2000, PeerArp::Silent);
        Result r = RunProgram({"server", kServer, "mac", kMac, "quick", "linger", "0"}, ZF_BINARY, who);
        PeerLog log = ReadPeer();
        peer_.Stop();
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_GE(log.awake, 0) << PeerLogText();
        std::vector<long long> asleep;
        for (long long t : log.arps)
            if (t < log.awake) asleep.push_back(t);
        ASSERT_GE(asleep.size(), 2u) << PeerLogText();
        long long widest = 0;
        for (size_t i = 1; i < asleep.size(); ++i) widest = std::max(widest, asleep[i] - asleep[i - 1]);
        EXPECT_FALSE(MoreThanTenWithin(asleep, 990)) << PeerLogText();
        if (prompts) {
            EXPECT_LT(widest, 700) << PeerLogText();
            EXPECT_LT(r.endMs - log.awake, 500) << r.err;
        } else {
            EXPECT_GT(widest, 850) << PeerLogText();
        }
    }
}

// A forger on the server's link: it answers every echo to the server with
// a frame of its own from `sourceMac`, while the server's kernel answers
// ARP (so the client's neighbour table holds the server's true MAC) and no
// echo. Runs on a thread of its own in the server's namespace until stopped.
class EchoForger {
public:
    EchoForger(const std::string& ns, const std::string& link, const unsigned char sourceMac[6]) {
        std::memcpy(mac_, sourceMac, 6);
        thread_ = std::thread([this, ns, link] { Run(ns, link); });
    }
    ~EchoForger() {
        stop_.store(true);
        thread_.join();
    }
    int answered() const { return answered_.load(); }

private:
    void Run(const std::string& ns, const std::string& link) {
        NetnsEnter inside(ns);
        if (!inside.ok()) return;
        const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_IP));
        const int index = static_cast<int>(if_nametoindex(link.c_str()));
        if (fd < 0 || index <= 0) return;
        unsigned char frame[1514];
        // Bounded: ends when stopped, and after 30 s at the latest.
        for (int turn = 0; turn < 1500 && !stop_.load(); ++turn) {
            pollfd watch{fd, POLLIN, 0};
            if (poll(&watch, 1, 20) <= 0) continue;
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = recvfrom(fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            unsigned char* ip = frame + 14;
            if (got < 14 + 20 + 8 || from.sll_pkttype == PACKET_OUTGOING || (ip[0] & 0x0F) != 5 || ip[9] != 1 ||
                ip[20] != 8)
                continue;
            std::memcpy(frame, frame + 6, 6);
            std::memcpy(frame + 6, mac_, 6);
            unsigned char address[4];
            std::memcpy(address, ip + 12, 4);
            std::memcpy(ip + 12, ip + 16, 4);
            std::memcpy(ip + 16, address, 4);
            ip[8] = 64;
            ip[10] = ip[11] = 0;
            uint16_t sum = InternetChecksum(ip, 20);
            ip[10] = static_cast<unsigned char>(sum >> 8);
            ip[11] = static_cast<unsigned char>(sum);
            const size_t icmpLength = static_cast<size_t>(ip[2] << 8 | ip[3]) - 20;
            if (14 + 20 + icmpLength > static_cast<size_t>(got)) continue;
            ip[20] = 0;
            ip[22] = ip[23] = 0;
            sum = InternetChecksum(ip + 20, icmpLength);
            ip[22] = static_cast<unsigned char>(sum >> 8);
            ip[23] = static_cast<unsigned char>(sum);
            sockaddr_ll to{};
            to.sll_family = AF_PACKET;
            to.sll_ifindex = index;
            to.sll_halen = 6;
            std::memcpy(to.sll_addr, frame, 6);
            const size_t length = 14 + 20 + icmpLength;
            if (sendto(fd, frame, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                static_cast<ssize_t>(length))
                answered_.fetch_add(1);
        }
        close(fd);
    }

    unsigned char mac_[6];
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

// verify with the capability reads the answer's own frame: a forger that
// answers for the server from another MAC does not pass, although the
// neighbour table holds the server's true MAC; the true MAC's answers do.
// Without the capability only the neighbour table is there to read, and the
// forger passes.
TEST_F(WakeRun, VerifyReadsTheAnswersOwnFrameWithTheCapability) {
    const unsigned char server[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x02};
    const unsigned char forger[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x99};
    ASSERT_TRUE(NetnsLab::Exec(server_, "sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
    struct Case {
        const char* name;
        RunAs who;
        const unsigned char* source;
        bool passes;
    };
    const Case cases[] = {
        {"root, another MAC answers", RunAs::Root, forger, false},
        {"root, the woken MAC answers", RunAs::Root, server, true},
        {"nobody, another MAC answers", RunAs::Nobody, forger, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EchoForger forging(server_, serverLink_, c.source);
        Result r = RunProgram({"server", kServer, "mac", kMac, "quick", "linger", "0", "verify", "timeout", "3000"},
                              ZF_BINARY, c.who, 20000);
        EXPECT_GT(forging.answered(), 0) << "the forger answered nothing";
        EXPECT_EQ(r.err.find("server 198.51.100.2: green") != std::string::npos, c.passes) << r.err;
        EXPECT_EQ(r.err.find("answers from 02:5E:10:00:00:99") != std::string::npos, !c.passes) << r.err;
    }
}

// Another host on the server's link that claims the server's address: an
// ARP reply from its own MAC every half second, broadcast, from the start.
class ArpSpoofer {
public:
    ArpSpoofer(const std::string& ns, const std::string& link, const unsigned char mac[6]) {
        std::memcpy(mac_, mac, 6);
        thread_ = std::thread([this, ns, link] { Run(ns, link); });
    }
    ~ArpSpoofer() {
        stop_.store(true);
        thread_.join();
    }
    int sent() const { return sent_.load(); }

private:
    void Run(const std::string& ns, const std::string& link) {
        NetnsEnter inside(ns);
        if (!inside.ok()) return;
        const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ARP));
        const int index = static_cast<int>(if_nametoindex(link.c_str()));
        if (fd < 0 || index <= 0) return;
        unsigned char frame[42] = {};
        std::memset(frame, 0xFF, 6);
        std::memcpy(frame + 6, mac_, 6);
        frame[12] = 0x08;
        frame[13] = 0x06;
        const unsigned char arp[8] = {0, 1, 8, 0, 6, 4, 0, 2};  // a reply
        std::memcpy(frame + 14, arp, sizeof arp);
        std::memcpy(frame + 22, mac_, 6);
        const unsigned char claimed[4] = {198, 51, 100, 2}, told[4] = {198, 51, 100, 1};
        std::memcpy(frame + 28, claimed, 4);
        std::memset(frame + 32, 0xFF, 6);
        std::memcpy(frame + 38, told, 4);
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_ifindex = index;
        to.sll_halen = 6;
        std::memset(to.sll_addr, 0xFF, 6);
        // Bounded: ends when stopped, and after 30 s at the latest.
        for (int turn = 0; turn < 60 && !stop_.load(); ++turn) {
            if (sendto(fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                static_cast<ssize_t>(sizeof frame))
                sent_.fetch_add(1);
            for (int i = 0; i < 50 && !stop_.load(); ++i) usleep(10000);
        }
        close(fd);
    }

    unsigned char mac_[6];
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

// An ARP answer for the server's address from another MAC does not hide
// the woken host from quick: its echoes still reach the woken MAC, and it
// is noticed as soon as without the spoofer. With verify the other MAC is
// told; without, nothing (a second card of the host answers so too).
TEST_F(WakeRun, ArpSpooferDoesNotHideTheWokenServer) {
    const unsigned char spoofer[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x99};
    for (bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verify" : "no verify");
        StartPeer(1500, PeerArp::Silent);
        ArpSpoofer spoofing(server_, serverLink_, spoofer);
        std::vector<std::string> args = {"server", kServer, "mac",     kMac, "quick",
                                         "linger", "0",     "timeout", "9000"};
        if (verify) args.push_back("verify");
        Result r = RunProgram(args, ZF_BINARY, RunAs::Root, 20000);
        PeerLog log = ReadPeer();
        peer_.Stop();
        EXPECT_GE(spoofing.sent(), 2) << "the spoofer sent nothing";
        ASSERT_GE(log.awake, 0) << PeerLogText() << r.err;
        EXPECT_NE(r.err.find("server 198.51.100.2: green"), std::string::npos) << r.err;
        EXPECT_LT(r.endMs - log.awake, 600) << r.err;
        EXPECT_EQ(r.err.find("answers ARP from 02:5E:10:00:00:99") != std::string::npos, verify) << r.err;
    }
}

TEST_F(WakeRun, UnknownParameterIsReportedOnStandardError) {
    Result r = RunProgram({"foo"}, ZF_BINARY, RunAs::Root, 20000);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("zorbelfink: Unknown parameter: foo\n"), std::string::npos) << r.err;
    // Only the exact standard options are answered; other dash words are unknown.
    for (const char* word : {"-x", "--HELP"}) {
        r = RunProgram({word}, ZF_BINARY, RunAs::Root, 20000);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find(std::string("zorbelfink: Unknown parameter: ") + word + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(Path("out.txt")), "") << word;
    }
}

// Headless, the help is printed and that is all: no word about a screen.
TEST_F(WakeRun, HeadlessHelpPrintsTheTextAndEnds) {
    for (const char* word : {"help", "?", "/?"}) {
        Result r = RunProgram({word}, ZF_BINARY, RunAs::Root, 20000);
        EXPECT_EQ(r.status, 0) << word;
        EXPECT_EQ(r.err, "") << word;
        const std::string out = ReadFile(Path("out.txt"));
        EXPECT_GT(out.size(), 10000u) << word;
        EXPECT_EQ(out.find('\r'), std::string::npos) << word;
    }
}

}  // namespace

namespace {

// The history file as lines without their CR LF; `crlf` tells whether every
// line ended with one.
QStringList HistoryLines(const QString& path, bool* crlf) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    *crlf = text.endsWith(QLatin1String("\r\n")) && !text.contains(QRegularExpression("[^\r]\n"));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

QString CopyProgramTo(const QString& folder) {
    QDir().mkpath(folder);
    QString target = folder + "/zorbelfink";
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(ZF_BINARY), target)) return QString();
    chmod(target.toLocal8Bit().constData(), 0755);
    chmod(folder.toLocal8Bit().constData(), 0755);
    return target;
}

const QRegularExpression kNewLine(
    "^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d , (unresolved)? , 198\\.51\\.100\\.2 , 02:5E:10:00:00:02 , "
    "(\\d+) , (\\d+) , (\\d+) , (\\d+) , (\\d+) ([a-z ]+) \\*$");

TEST_F(WakeRun, HistoryIsWrittenBesideTheProgramAndItsAveragesAreUsedNextTime) {
    QString folder = QString::fromStdString(Path("portable"));
    QString program = CopyProgramTo(folder);
    ASSERT_FALSE(program.isEmpty());
    QString his = folder + "/zorbelfink.his";
    // other servers' lines, one still carrying the marker of its own latest run
    ASSERT_TRUE(WriteText(his,
                          "01/01/2026 10:00:00 , nas , 198.51.100.10 , 02:00:00:00:00:10 , 3 , 9000 , 20000 , "
                          "41000 , 9000 warm *\r\n"
                          "02/01/2026 11:00:00 ,  , 10.0.0.2 , 02:00:00:00:00:20 , 1 , 8000 , 21000 , 40000 , "
                          "1500 hot\r\n"));
    StartPeer(-1);
    Result first = RunProgram({"server", kServer, "mac", kMac, "history"}, program.toStdString());
    ASSERT_EQ(first.status, 0) << first.err;
    bool crlf = false;
    QStringList lines = HistoryLines(his, &crlf);
    ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
    EXPECT_TRUE(crlf);
    // sorted by address text; the marker only on the new line
    EXPECT_TRUE(lines[0].contains(" , 10.0.0.2 , ") && lines[0].endsWith("1500 hot")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(" , 198.51.100.10 , ") && lines[1].endsWith("9000 warm"));
    QRegularExpressionMatch m = kNewLine.match(lines[2]);
    ASSERT_TRUE(m.hasMatch()) << lines[2].toStdString();
    EXPECT_EQ(m.captured(2), "1");
    // the defaults: the prediction stays in its first band for so short a wake-up
    EXPECT_NE(first.err.find("history: green"), std::string::npos) << first.err;
    EXPECT_EQ(first.err.find("history: yellow"), std::string::npos) << first.err;

    // Second run: stored averages so short that the bands pass during the run (green
    // below 260 ms, yellow below 390 ms, then red; the bar is updated every 150 ms).
    lines[2] = "03/01/2026 12:00:00 , , 198.51.100.2 , 02:5E:10:00:00:02 , 4 , 200 , 250 , 300 , 700 warm";
    ASSERT_TRUE(WriteText(his, lines.join("\r\n") + "\r\n"));
    Result second = RunProgram({"server", kServer, "mac", kMac, "history"}, program.toStdString());
    ASSERT_EQ(second.status, 0) << second.err;
    size_t green = second.err.find("history: green"), yellow = second.err.find("history: yellow"),
           red = second.err.find("history: red");
    ASSERT_NE(yellow, std::string::npos) << second.err;
    ASSERT_NE(red, std::string::npos) << second.err;
    EXPECT_LT(green, yellow);
    EXPECT_LT(yellow, red);
    lines = HistoryLines(his, &crlf);
    ASSERT_EQ(lines.size(), 3);
    m = kNewLine.match(lines[2]);
    ASSERT_TRUE(m.hasMatch()) << lines[2].toStdString();
    EXPECT_EQ(m.captured(2), "5");  // the stored count was read back and raised
    EXPECT_FALSE(lines[0].endsWith("*") || lines[1].endsWith("*"));
}

TEST_F(WakeRun, HistoryClearLeavesTheRunsOwnLineAlone) {
    QString folder = QString::fromStdString(Path("portable"));
    QString program = CopyProgramTo(folder);
    ASSERT_FALSE(program.isEmpty());
    QString his = folder + "/zorbelfink.his";
    // other servers' lines around this server's old one (four wake-ups)
    ASSERT_TRUE(WriteText(his,
                          "02/01/2026 11:00:00 ,  , 10.0.0.2 , 02:00:00:00:00:20 , 1 , 8000 , 21000 , 40000 , "
                          "1500 hot\r\n"
                          "03/01/2026 12:00:00 , , 198.51.100.2 , 02:5E:10:00:00:02 , 4 , 200 , 250 , 300 , "
                          "700 warm\r\n"
                          "01/01/2026 10:00:00 , nas , 198.51.100.10 , 02:00:00:00:00:10 , 3 , 9000 , 20000 , "
                          "41000 , 9000 warm *\r\n"));
    StartPeer(-1);
    Result r = RunProgram({"server", kServer, "mac", kMac, "history", "clear"}, program.toStdString());
    ASSERT_EQ(r.status, 0) << r.err;
    bool crlf = false;
    QStringList lines = HistoryLines(his, &crlf);
    ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
    EXPECT_TRUE(crlf);
    QRegularExpressionMatch m = kNewLine.match(lines[0]);
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(m.captured(2), "1");  // counted afresh, not from the old line
}

TEST_F(WakeRun, HistoryLinkIsNeitherFollowedNorReplacedAndTheReasonIsToldOnce) {
    QString folder = QString::fromStdString(Path("portable"));
    QString program = CopyProgramTo(folder);
    ASSERT_FALSE(program.isEmpty());
    QString his = folder + "/zorbelfink.his";
    QString target = folder + "/elsewhere.txt";
    const QString kept =
        "01/01/2026 10:00:00 , nas , 198.51.100.2 , 02:00:00:00:00:10 , 3 , 9 , 9 , 9 , 9 hot\r\n";
    ASSERT_TRUE(WriteText(target, kept));
    ASSERT_EQ(symlink("elsewhere.txt", his.toLocal8Bit().constData()), 0);
    StartPeer(-1);
    Result r = RunProgram({"server", kServer, "mac", kMac, "history"}, program.toStdString());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.err, "zorbelfink: history: not saved: " + his.toStdString() +
                               " is a symbolic link\n"),
              1u)
        << r.err;
    EXPECT_TRUE(QFileInfo(his).isSymLink());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), kept);
}

// The save sweeps away only what an earlier save of ours left behind: the
// user's own copies beside the file stay, however old. A file that holds
// nothing but a byte-order mark gains no empty line.
TEST_F(WakeRun, HistorySaveKeepsTheUsersFilesAndGainsNoEmptyLine) {
    QString folder = QString::fromStdString(Path("portable"));
    QString program = CopyProgramTo(folder);
    ASSERT_FALSE(program.isEmpty());
    const QString his = folder + "/zorbelfink.his";
    ASSERT_TRUE(WriteText(his, QString(QChar(0xFEFF))));
    const QString backup = folder + "/zorbelfink.his.backup";
    const QString copy = folder + "/zorbelfink.his.Ab3xZ9";
    const QString leftover = folder + "/zorbelfink.his.~zf-partial~Ab3xZ9";
    const QString kept = "01/01/2026 10:00:00 , nas , 10.0.0.2 , 02:00:00:00:00:10 , 3 , 9 , 9 , 9 , 9 hot\r\n";
    const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const QString& name : {backup, copy, leftover}) {
        ASSERT_TRUE(WriteText(name, kept));
        ASSERT_EQ(utimensat(AT_FDCWD, name.toLocal8Bit().constData(), hourAgo, 0), 0);
    }
    StartPeer(-1);
    Result r = RunProgram({"server", kServer, "mac", kMac, "history"}, program.toStdString());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const QString& name : {backup, copy}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString() << " was removed";
        EXPECT_EQ(QString::fromUtf8(file.readAll()), kept);
    }
    EXPECT_FALSE(QFile::exists(leftover));
    bool crlf = false;
    const QStringList lines = HistoryLines(his, &crlf);
    ASSERT_EQ(lines.size(), 1) << lines.join("|").toStdString();
    EXPECT_TRUE(kNewLine.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(crlf);
}

TEST_F(WakeRun, HistoryGoesToTheStateFolderWhenTheProgramFolderIsReadOnly) {
    // nobody may not write the root-owned program folder
    QString folder = QString::fromStdString(Path("readonly"));
    QString program = CopyProgramTo(folder);
    ASSERT_FALSE(program.isEmpty());
    StartPeer(-1);
    Result r = RunProgram({"server", kServer, "mac", kMac, "history"}, program.toStdString(), RunAs::Nobody);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(QFile::exists(folder + "/zorbelfink.his"));
    bool crlf = false;
    QStringList lines = HistoryLines(QString::fromStdString(Path("state/zorbelfink/zorbelfink.his")), &crlf);
    ASSERT_EQ(lines.size(), 1) << r.err;
    EXPECT_TRUE(kNewLine.match(lines[0]).hasMatch()) << lines[0].toStdString();
}

}  // namespace

namespace {

TEST_F(WakeRunTimed, SigtermEndsARunLikeEscapeWithExitZero) {
    StartPeer(1000000);  // never wakes within the test
    ChildProcess child;
    ASSERT_TRUE(StartProgram(child, {"server", kServer, "mac", kMac}));
    usleep(3000 * 1000);
    long long sent = MonotonicMs();
    kill(child.pid, SIGTERM);
    long long end = 0;
    int status = child.Wait(30000, &end);
    EXPECT_EQ(status, 0);
    // one short signal check plus the worker wait; no linger after a quit
    EXPECT_LT(end - sent, 1500) << Err();
}

// A signal mask of a process from /proc ("SigBlk"; 0 when unknown).
unsigned long long SignalMask(pid_t pid, const std::string& field) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find(field + ":");
    return at == std::string::npos
               ? 0
               : std::strtoull(status.c_str() + at + field.size() + 1, nullptr, 16);
}

// Whether the process holds a signalfd, the descriptor it takes stop signals from.
bool HoldsSignalDescriptor(pid_t pid) {
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo& fd : QDir(folder).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fd.filePath());
        if (readlink(path.constData(), target, sizeof target - 1) > 0 &&
            std::string(target) == "anon_inode:[signalfd]")
            return true;
    }
    return false;
}

bool IsProgram(pid_t pid) {
    return ReadFile("/proc/" + std::to_string(pid) + "/comm") == "zorbelfink\n";
}

// SIGINT, SIGTERM and SIGHUP each end a run as a window close does, with exit
// code 0, whether they come while the program starts (before it reads them),
// while it waits for a sleeping server, or while it lingers after the
// server answered; the history file is never left damaged.
TEST_F(WakeRunTimed, StopSignalsEndARunCleanlyInEveryPhase) {
    const QString folder = QString::fromStdString(Path("signals"));
    const QString program = CopyProgramTo(folder);
    ASSERT_FALSE(program.isEmpty());
    const QString his = folder + "/zorbelfink.his";
    const QString old =
        "01/01/2026 10:00:00 , nas , 198.51.100.10 , 02:00:00:00:00:10 , 3 , 9000 , 20000 , 41000 "
        ", 9000 warm\r\n"
        "02/01/2026 11:00:00 ,  , 10.0.0.2 , 02:00:00:00:00:20 , 1 , 8000 , 21000 , 40000 , 1500 "
        "hot\r\n";
    const unsigned long long stopMask =
        (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));
    enum Phase { Start, Wait, Linger };
    int beforeDescriptor = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (Phase phase : {Start, Wait, Linger}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (phase == Start  ? " at start"
                                                        : phase == Wait ? " waiting"
                                                                        : " lingering"));
            ASSERT_TRUE(WriteText(his, old));
            StartPeer(phase == Linger ? -1 : 1000000);
            ChildProcess child;
            ASSERT_TRUE(StartProgram(child,
                                     {"server", kServer, "mac", kMac, "history", "linger", "20000"},
                                     program.toStdString()));
            // Start: as soon as the program holds the signals blocked; else once
            // the status lines show the phase.
            const std::string cue =
                phase == Wait ? "server 198.51.100.2: red" : "server 198.51.100.2: green";
            bool ready = false;
            for (int i = 0; i < 2000 && !ready; ++i) {
                if (phase == Start) {
                    ready = IsProgram(child.pid) &&
                            (SignalMask(child.pid, "SigBlk") & stopMask) == stopMask;
                } else {
                    ready = Err().find(cue) != std::string::npos;
                }
                if (!ready) usleep(phase == Start ? 200 : 10000);
            }
            EXPECT_TRUE(ready) << Err();
            if (phase == Linger) usleep(800 * 1000);  // past the worker wait and the history write
            // Held blocked: the signal comes before the descriptor is open.
            if (phase == Start && !HoldsSignalDescriptor(child.pid)) ++beforeDescriptor;
            const long long sent = MonotonicMs();
            kill(child.pid, sig);
            long long end = 0;
            EXPECT_EQ(child.Wait(20000, &end), 0) << Err();
            // the worker wait and one short signal check; no linger after a stop
            EXPECT_LT(end - sent, 1500);
            peer_.Stop();

            bool crlf = false;
            const QStringList lines = HistoryLines(his, &crlf);
            EXPECT_TRUE(crlf);
            if (phase == Linger) {
                // the run was done before the signal: its line was written whole
                ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
                EXPECT_TRUE(kNewLine.match(lines[2]).hasMatch()) << lines[2].toStdString();
            } else {
                EXPECT_EQ(lines.join("\r\n") + "\r\n", old);
            }
            // no temporary file left beside it (the lock file stays by design)
            QStringList left = QDir(folder).entryList(QDir::Files);
            left.removeAll(QStringLiteral("zorbelfink.his.lock"));
            EXPECT_EQ(left, (QStringList{"zorbelfink", "zorbelfink.his"}));
        }
    }
    std::printf("[ figure ] start-phase signals sent before the signal descriptor was open: %d of 3\n",
                beforeDescriptor);
}

TEST_F(WakeRun, MissingIcmpSocketsAreToldOnceWithTheRemedies) {
    StartPeer(-1);
    // nobody, no CAP_NET_RAW, and ping sockets left at the kernel's "1 0"
    ChildProcess child;
    ASSERT_TRUE(StartProgram(child, {"server", kServer, "mac", kMac}, ZF_BINARY, RunAs::NobodyWithoutPingSockets));
    usleep(9000 * 1000);  // a few passes
    kill(child.pid, SIGTERM);
    EXPECT_EQ(child.Wait(20000), 0);
    std::string err = Err();
    EXPECT_EQ(Count(err, "no ICMP socket"), 1u) << err;
    EXPECT_NE(err.find("ping_group_range"), std::string::npos);
    EXPECT_NE(err.find("cap_net_raw"), std::string::npos);
    EXPECT_NE(err.find("server 198.51.100.2: red"), std::string::npos);
    EXPECT_EQ(err.find("server 198.51.100.2: green"), std::string::npos);
}

TEST_F(WakeRun, UnsentMagicPacketIsToldWithItsReason) {
    // a namespace with nothing but loopback: no route for a broadcast
    std::string lonely = lab_.Add("l");
    ASSERT_FALSE(lonely.empty());
    ChildProcess child;
    ASSERT_TRUE(Start(child, ProgramArgv(lonely, {"mac", kMac})));
    EXPECT_EQ(child.Wait(20000), 0);
    std::string err = Err();
    EXPECT_EQ(Count(err, "magic packet not sent: "), 1u) << err;
}

}  // namespace
