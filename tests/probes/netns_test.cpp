// The probes against a real network stack: namespaces joined by veth pairs,
// 198.51.100.0/24 only, with what went over the wire read back from a packet
// socket on the far side.
#include <gtest/gtest.h>

#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <fstream>
#include <thread>

#include "probes/adapter_check.h"
#include "sequence/cycle_words.h"
#include "probes/address.h"
#include "probes/address_role.h"
#include "probes/magic_packet.h"
#include "probes/ping_worker.h"
#include "probes/privileged_sockets.h"
#include "probes/route_lookup.h"
#include "probes/service_probe.h"
#include "probes/wake_on.h"
#include "sequence/wake_on_words.h"
#include "sequence/wake_step.h"
#include "startup/real_probes.h"
#include "tests/support/netns.h"
#include "tests/support/thread_count.h"
#include "tests/support/wire_tap.h"

namespace {

// The MAC being woken, which none of the namespaces owns. ExpectMagicPayload and the tshark test
// spell the same six bytes out by hand, so a change here has to be made there too.
const MacAddress kMac = ParseMac(QStringLiteral("D0:50:99:48:E1:9D"));
const IpAddress kBroadcast = ParseIpAddress(QStringLiteral("255.255.255.255"));
const char* kSenderMac = "02:00:00:00:00:01";
// Has hex letters on purpose of the comparison: `ip` is given lower case, while the ARP and
// neighbour look-ups must return 02:00:0A:0B:0C:0D.
const char* kPeerMac = "02:00:0a:0b:0c:0d";

std::vector<UdpDatagram> BroadcastsOf(const std::vector<Frame>& frames) {
    std::vector<UdpDatagram> found;
    for (const UdpDatagram& d : UdpDatagramsOf(frames))
        if (d.destination == 0xFFFFFFFFu) found.push_back(d);
    return found;
}

void ExpectMagicPayload(const std::vector<unsigned char>& payload) {
    // The indexes below rely on this size. A failed ASSERT leaves this helper but not the calling
    // test, and a payload with a password has to be cut to 102 bytes before it is passed in.
    ASSERT_EQ(payload.size(), 102u);
    const unsigned char mac[6] = {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(payload[static_cast<size_t>(i)], 0xFF);
    // The copies start at 6, 12 and so on up to 96, right behind the six 0xFF.
    for (size_t k = 0; k < 16; ++k)
        EXPECT_TRUE(std::equal(mac, mac + 6, payload.begin() + static_cast<long>(6 + 6 * k))) << "copy " << k;
}

// Runs `work` on a thread of its own inside `ns` as the program runs after its
// first phase: the shared sockets opened with CAP_NET_RAW, then the capability
// given up (capabilities belong to a thread, so only this one loses it; the
// workers it starts inherit the loss). False when that could not be arranged.
bool RunAfterFirstPhaseIn(const std::string& ns, const std::function<void()>& work) {
    bool arranged = false;
    std::thread helper([&] {
        // Entered before the sockets are opened, because a socket stays in the namespace it was
        // created in; shared sockets opened earlier would send from the wrong network.
        NetnsEnter inside(ns);
        if (!inside.ok()) return;
        const PrivilegedStart start = OpenPrivilegedSocketsThenDrop();
        // Tries the capability instead of relying on start.dropped alone: as long as this thread
        // can open a raw socket, `work` would not test the shared one, so it is not run.
        int raw = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (raw >= 0) close(raw);
        arranged = start.dropped && raw < 0;
        if (arranged) work();
        // Closed after `work`, which needs the shared sockets open, and also when the arrangement
        // failed, so that the next call starts without leftovers.
        ClosePrivilegedSockets();
    });
    // The helper writes `arranged` and whatever `work` captured by reference. Joining first makes
    // those values ready to read and keeps them alive for as long as the thread uses them.
    helper.join();
    return arranged;
}

class ProbesOnTheWire : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so bodies may take
        // both namespaces and the link for granted.
        if (!RunsAsRoot()) GTEST_SKIP() << "network namespace tests need root; run the suite as root";
        sender_ = lab_.Add("s");
        peer_ = lab_.Add("p");
        ASSERT_FALSE(sender_.empty() || peer_.empty()) << "could not make network namespaces";
        ASSERT_TRUE(Join(sender_, "zs0", "198.51.100.1/25", kSenderMac, peer_, "zp0", "198.51.100.2/25",
                         kPeerMac));
        // Sends what lies outside the /25 to the peer. Tests about choosing an interface replace
        // or delete this route before they wake anything.
        ASSERT_TRUE(NetnsLab::Ip(sender_, "route add default via 198.51.100.2"));
    }

    static void Quieten(const std::string& ns) {
        // IPv6 would send neighbour and router messages of its own as soon as a link comes up, and
        // tests that expect a silent wire would see them. `all` covers the interfaces that exist,
        // `default` those made later, so this has to run before the link is added.
        NetnsLab::Exec(ns, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1");
        NetnsLab::Exec(ns, "sysctl -qw net.ipv6.conf.default.disable_ipv6=1");
    }

    // A veth pair from `a` to `b`, both ends up with an address and a fixed MAC.
    static bool Join(const std::string& a, const std::string& aName, const std::string& aAddress,
                     const std::string& aMac, const std::string& b, const std::string& bName,
                     const std::string& bAddress, const std::string& bMac) {
        Quieten(a);
        Quieten(b);
        // The peer end is created directly inside `b`. Addresses are set before the links go up,
        // and the chain stops at the first command that fails, which makes Join return false.
        return NetnsLab::Ip(a, "link add " + aName + " address " + aMac + " type veth peer name " +
                                   bName + " address " + bMac + " netns " + b) &&
               NetnsLab::Ip(a, "addr add " + aAddress + " dev " + aName) &&
               NetnsLab::Ip(b, "addr add " + bAddress + " dev " + bName) &&
               NetnsLab::Ip(a, "link set " + aName + " up") && NetnsLab::Ip(b, "link set " + bName + " up");
    }

    NetnsLab lab_;
    // Names handed out by lab_; an empty one means the namespace could not be made.
    std::string sender_;
    std::string peer_;
};

// Runs alone (see zf_add_gtest): its bounds are tens of milliseconds.
class ProbesOnTheWireTimed : public ProbesOnTheWire {};

// ---- magic packet --------------------------------------------------------

// Port 0 through a raw socket of its own (root), and through the one shared
// raw socket after the capability is gone.
TEST_F(ProbesOnTheWire, PrivilegedWakeIsOneDatagramToPortZeroThatTsharkReads) {
    // Without tshark the byte checks still run in both passes. The skip comes at the very end, so
    // it reports the part left out without cutting the rest short.
    const bool tshark = RunQuiet("command -v tshark") == 0;
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared socket, capability given up" : "socket of its own");
        // Opened before the send and anew in each pass, so a datagram cannot slip by unseen and
        // the first pass's wake is not counted in the second.
        WireTap tap(peer_, "zp0");
        ASSERT_TRUE(tap.ok());
        int sent = 0;
        // Neither 0 nor an errno value, so the check for 0 below proves that a successful send
        // writes to it.
        int error = -2;
        auto send = [&] { sent = SendMagicPacketVia(kMac, kBroadcast, 0, ParseIpAddress(QStringLiteral("198.51.100.2")), &error); };
        if (shared) {
            // The same lambda runs both ways. Here it runs on a helper thread that has given the
            // capability up, below on this thread, which is still root's.
            ASSERT_TRUE(RunAfterFirstPhaseIn(sender_, send));
        } else {
            NetnsEnter inside(sender_);
            ASSERT_TRUE(inside.ok());
            send();
        }
        EXPECT_EQ(sent, 1);
        EXPECT_EQ(error, 0);
        std::vector<Frame> frames = tap.Collect(300);
        std::vector<UdpDatagram> wakes = BroadcastsOf(frames);
        ASSERT_EQ(wakes.size(), 1u);
        EXPECT_EQ(wakes[0].port, 0);
        ExpectMagicPayload(wakes[0].payload);

        if (!tshark) continue;
        char path[] = "/tmp/zf-wake-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        // mkstemp is used for the unique name; WritePcap takes a path, so the descriptor is not
        // needed any longer.
        close(fd);
        ASSERT_TRUE(WritePcap(path, frames));
        std::string decoded =
            RunOutput(std::string("tshark -r ") + path + " -Y wol -T fields -e wol.mac -e udp.dstport");
        unlink(path);
        // The dissector lists the MAC once per copy it found.
        std::string sixteen = "d0:50:99:48:e1:9d";
        // One copy is there already, so fifteen more make sixteen. Comparing the whole output,
        // with a tab, port 0 and a single line end, also proves that tshark found exactly one
        // wake.
        for (int k = 1; k < 16; ++k) sixteen += ",d0:50:99:48:e1:9d";
        EXPECT_EQ(decoded, sixteen + "\t0\n");
    }
    if (!tshark) GTEST_SKIP() << "tshark is not installed; wire bytes checked only";
}

// Port 0 is asked for, but without CAP_NET_RAW and with no shared socket open the wake must fall
// back to an ordinary UDP socket and port 9.
TEST_F(ProbesOnTheWire, UnprivilegedWakeGoesToTheDiscardPort) {
    WireTap tap(peer_, "zp0");
    ASSERT_TRUE(tap.ok());
    int sent = 0;
    int rawRefused = 0;
    ASSERT_TRUE(RunUnprivilegedIn(sender_, [&] {
        // Proves the starting point: if a raw socket could still be opened here, the datagram
        // might go to port 0 and the test would say nothing about the fallback.
        int raw = socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
        rawRefused = raw < 0 ? 1 : 0;
        if (raw >= 0) close(raw);
        sent = SendMagicPacketVia(kMac, kBroadcast, 0, ParseIpAddress(QStringLiteral("198.51.100.2")), nullptr);
    })) << "could not drop CAP_NET_RAW";
    ASSERT_EQ(rawRefused, 1) << "the thread still holds CAP_NET_RAW";
    EXPECT_EQ(sent, 1);
    std::vector<UdpDatagram> wakes = BroadcastsOf(tap.Collect(300));
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_EQ(wakes[0].port, 9);
    ExpectMagicPayload(wakes[0].payload);
}

// Ports 0 on both ways: a socket bound to the interface, and the shared raw
// socket, which names the interface in each datagram.
TEST_F(ProbesOnTheWire, WakeLeavesThroughTheInterfaceThatReachesTheServer) {
    std::string third = lab_.Add("t");
    ASSERT_FALSE(third.empty());
    ASSERT_TRUE(Join(sender_, "zs1", "198.51.100.129/25", "02:00:00:00:01:01", third, "zt0",
                     "198.51.100.130/25", "02:00:00:00:01:02"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "route replace default via 198.51.100.130"));
    WireTap near(peer_, "zp0");
    WireTap far(third, "zt0");
    ASSERT_TRUE(near.ok() && far.ok());

    // Run once per kind of socket. Both taps are read after each send, so the first wake's frames
    // are gone before the second is counted.
    auto wakes = [&] {
        EXPECT_EQ(ChooseWakeInterfaces(ParseIpAddress(QStringLiteral("198.51.100.2"))), QStringList{QStringLiteral("zs0")});
        EXPECT_EQ(SendMagicPacketVia(kMac, kBroadcast, 0, ParseIpAddress(QStringLiteral("198.51.100.2")), nullptr), 1);
        std::vector<UdpDatagram> seen = BroadcastsOf(near.Collect(300));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].port, 0);
        EXPECT_EQ(BroadcastsOf(far.Collect(50)).size(), 0u) << "the packet also left by the default route";

        // Without a valid server address the default route decides.
        EXPECT_EQ(SendMagicPacketVia(kMac, kBroadcast, 0, ParseIpAddress(QStringLiteral("not set")), nullptr), 1);
        EXPECT_EQ(BroadcastsOf(far.Collect(300)).size(), 1u);
        EXPECT_EQ(BroadcastsOf(near.Collect(50)).size(), 0u);
    };
    {
        SCOPED_TRACE("socket of its own");
        NetnsEnter inside(sender_);
        ASSERT_TRUE(inside.ok());
        wakes();
    }
    SCOPED_TRACE("shared socket, capability given up");
    ASSERT_TRUE(RunAfterFirstPhaseIn(sender_, wakes));
}

// The cycle's own wake: the request it builds, through the probe port it is given.
TEST_F(ProbesOnTheWire, CycleWakeFollowsTheServerAddressAtEveryWake) {
    std::string third = lab_.Add("t");
    ASSERT_FALSE(third.empty());
    ASSERT_TRUE(Join(sender_, "zs1", "198.51.100.129/25", "02:00:00:00:01:01", third, "zt0",
                     "198.51.100.130/25", "02:00:00:00:01:02"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "route replace default via 198.51.100.2"));
    WireTap near(peer_, "zp0");
    WireTap far(third, "zt0");
    ASSERT_TRUE(near.ok() && far.ok());
    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());

    Settings settings;
    QString problem;
    // Built once from default settings and never changed afterwards; what differs between the two
    // wakes below is serverAddress alone.
    const WakeRequest request = WakeOrder(settings, kMac, &problem);
    ASSERT_TRUE(problem.isEmpty()) << qPrintable(problem);
    IpAddress serverAddress = ParseIpAddress(QStringLiteral("198.51.100.130"));
    // Gets a pointer, so the assignment in the loop must reach the next wake. An address copied
    // here would still pass the first row, which uses the same value, and then fail the second by
    // leaving through zs1. serverAddress has to outlive `probes`.
    RealProbes probes(&serverAddress);
    ProbePort& port = probes;
    const struct {
        const char* server;
        WireTap* reaches;
        WireTap* other;
    } wakes[] = {{"198.51.100.130", &far, &near}, {"198.51.100.2", &near, &far}};
    for (const auto& w : wakes) {
        SCOPED_TRACE(w.server);
        serverAddress = ParseIpAddress(QString::fromLatin1(w.server));  // as the cycle sets it before a wake
        const WakeReport report = port.SendWakePacket(request);
        EXPECT_EQ(report.sent, 1) << report.broadcastError;
        EXPECT_EQ(report.port, 0);
        EXPECT_EQ(report.bytes, 102);
        std::vector<UdpDatagram> seen = BroadcastsOf(w.reaches->Collect(300));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].port, 0);
        ExpectMagicPayload(seen[0].payload);
        EXPECT_EQ(BroadcastsOf(w.other->Collect(50)).size(), 0u) << "the packet left the other way too";
    }
}

TEST_F(ProbesOnTheWire, WakeWithoutADefaultRouteGoesOutOnEveryInterface) {
    std::string third = lab_.Add("t");
    ASSERT_FALSE(third.empty());
    ASSERT_TRUE(Join(sender_, "zs1", "198.51.100.129/25", "02:00:00:00:01:01", third, "zt0",
                     "198.51.100.130/25", "02:00:00:00:01:02"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "route del default"));
    WireTap near(peer_, "zp0");
    WireTap far(third, "zt0");
    ASSERT_TRUE(near.ok() && far.ok());

    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());
    // What a plain broadcast socket gets here: the failure being mended.
    int plain = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    int on = 1;
    // Without SO_BROADCAST the kernel refuses a broadcast with EACCES, which would hide the
    // missing route that this part is meant to show.
    setsockopt(plain, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in everyone{};
    everyone.sin_family = AF_INET;
    everyone.sin_port = htons(9);
    everyone.sin_addr.s_addr = INADDR_BROADCAST;
    ssize_t plainSent = sendto(plain, "x", 1, 0, reinterpret_cast<sockaddr*>(&everyone), sizeof everyone);
    // Saved before close(), which may overwrite errno.
    int plainError = errno;
    close(plain);
    EXPECT_EQ(plainSent, -1);
    EXPECT_EQ(plainError, ENETUNREACH);

    int error = 0;
    // No server address and no default route leave nothing to choose by, so the packet goes out on
    // both links. The result is still 1: it says that the wake was sent, not how many datagrams
    // carried it.
    EXPECT_EQ(SendMagicPacketVia(kMac, kBroadcast, 0, IpAddress(), &error), 1) << error;
    EXPECT_EQ(BroadcastsOf(near.Collect(300)).size(), 1u);
    EXPECT_EQ(BroadcastsOf(far.Collect(100)).size(), 1u);

    // The shared socket gets there too: each datagram names its interface.
    ASSERT_TRUE(RunAfterFirstPhaseIn(sender_, [&] {
        EXPECT_EQ(SendMagicPacketVia(kMac, kBroadcast, 0, IpAddress(), &error), 1) << error;
        EXPECT_EQ(BroadcastsOf(near.Collect(300)).size(), 1u);
        EXPECT_EQ(BroadcastsOf(far.Collect(100)).size(), 1u);
    }));
}

// A new namespace has nothing but loopback, so a valid server address does not help. The send must
// return 0 and pass ENETUNREACH on instead of failing silently.
TEST_F(ProbesOnTheWire, WakeWithNoInterfaceSaysWhy) {
    std::string lonely = lab_.Add("e");
    ASSERT_FALSE(lonely.empty());
    NetnsEnter inside(lonely);
    ASSERT_TRUE(inside.ok());
    int error = 0;
    EXPECT_EQ(SendMagicPacketVia(kMac, kBroadcast, 0, ParseIpAddress(QStringLiteral("198.51.100.2")), &error), 0);
    EXPECT_EQ(error, ENETUNREACH);
}

// Who sends: root with a raw socket of its own, a thread without the capability, or a thread that
// lost the capability but kept the shared raw socket.
enum WakeAs { AsRoot, AsUser, AfterFirstPhase };

struct WakePortCase {
    const char* name;
    WakeAs as;
    int port;
    int portGiven;
    int wirePort;  // another than `port`: the fallback the cycle tells when the port was chosen
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// WakePortCase. Without it a failing case is printed as raw bytes.
void PrintTo(const WakePortCase& c, std::ostream* out) { *out << c.name; }

// Port 7 comes out as 7 in all three ways of running. Port 0 needs a raw socket: a plain user gets
// 9, whether or not the port was given, while the thread that kept the shared socket still gets 0.
// The names become parts of test names, so they may hold only letters, digits and underscores.
const WakePortCase kWakePortCases[] = {
    {"Port7", AsRoot, 7, 1, 7},
    {"Port7Unprivileged", AsUser, 7, 1, 7},
    {"Port0Unprivileged", AsUser, 0, 1, 9},
    {"DefaultUnprivileged", AsUser, 0, 0, 9},
    // the raw socket opened before the capability went still sends to port 0
    {"Port0AfterFirstPhase", AfterFirstPhase, 0, 1, 0},
    {"Port7AfterFirstPhase", AfterFirstPhase, 7, 1, 7},
};

class WakePorts : public ProbesOnTheWire, public ::testing::WithParamInterface<WakePortCase> {};

TEST_P(WakePorts, GoToTheChosenPortOrSayWhyNot) {
    const WakePortCase& c = GetParam();
    WireTap tap(peer_, "zp0");
    ASSERT_TRUE(tap.ok());
    WakeRequest request;
    request.mac = kMac;
    request.port = c.port;
    request.portGiven = c.portGiven;
    request.serverAddress = ParseIpAddress(QStringLiteral("198.51.100.2"));
    // Lives outside the lambda because the send may run on another thread; the helpers return once
    // the send is over, so the checks below read a finished report.
    WakeReport report;
    auto send = [&] { report = SendWakePacket(request); };
    if (c.as == AsUser) {
        ASSERT_TRUE(RunUnprivilegedIn(sender_, send)) << "could not drop CAP_NET_RAW";
    } else if (c.as == AfterFirstPhase) {
        ASSERT_TRUE(RunAfterFirstPhaseIn(sender_, send));
    } else {
        NetnsEnter inside(sender_);
        ASSERT_TRUE(inside.ok());
        send();
    }
    // A fallback counts as sent. The sole sign of it is report.port differing from the port asked
    // for, which is why the report and the wire are both compared with wirePort.
    EXPECT_EQ(report.sent, 1) << report.broadcastError;
    EXPECT_EQ(report.port, c.wirePort);
    std::vector<UdpDatagram> wakes = BroadcastsOf(tap.Collect(300));
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_EQ(wakes[0].port, c.wirePort);
    ExpectMagicPayload(wakes[0].payload);
}

INSTANTIATE_TEST_SUITE_P(Wake, WakePorts, ::testing::ValuesIn(kWakePortCases),
                         [](const ::testing::TestParamInfo<WakePortCase>& param) { return param.param.name; });

// The further destination gets a second datagram, routed by the kernel: an
// on-link subnet broadcast, a remote one (to the gateway's MAC), the server
// itself; a text that is no address sends only the broadcast and says so.
TEST_F(ProbesOnTheWire, BroadcastAddressGetsASecondPacketThatTsharkReads) {
    struct Case {
        const char* also;
        uint32_t wireDestination;  // host order; 0: no second datagram
        int notIPv4;
    };
    const Case cases[] = {
        {"198.51.100.255", 0xC63364FFu, 0},  // beyond the /25: via the default route
        {"198.51.100.127", 0xC633647Fu, 0},  // this link's own broadcast
        {"198.51.100.2", 0xC6336402u, 0},
        {"nas.lan", 0, 1},
    };
    const bool tshark = RunQuiet("command -v tshark") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.also);
        WireTap tap(peer_, "zp0");
        ASSERT_TRUE(tap.ok());
        WakeRequest request;
        request.mac = kMac;
        request.serverAddress = ParseIpAddress(QStringLiteral("198.51.100.2"));
        request.alsoAddress = ParseIpAddress(QString::fromLatin1(c.also));
        WakeReport report;
        {
            NetnsEnter inside(sender_);
            ASSERT_TRUE(inside.ok());
            report = SendWakePacket(request);
        }
        EXPECT_EQ(report.sent, 1) << report.broadcastError;
        EXPECT_EQ(report.alsoSent, c.wireDestination != 0 ? 1 : 0);
        EXPECT_EQ(report.alsoNotIPv4, c.notIPv4);
        EXPECT_EQ(report.alsoError, 0);
        EXPECT_EQ(report.broadcastError, 0);
        const std::vector<Frame> frames = tap.Collect(300);
        std::vector<uint32_t> destinations;
        for (const UdpDatagram& d : UdpDatagramsOf(frames)) {
            // Converted to host order here to match the table, whose values are written that way.
            destinations.push_back(ntohl(d.destination));
            EXPECT_EQ(d.port, 0);
            ExpectMagicPayload(d.payload);
        }
        std::vector<uint32_t> expected = {0xFFFFFFFFu};
        if (c.wireDestination != 0) expected.push_back(c.wireDestination);
        // Comparing the vectors also fixes the order, broadcast first and the further address
        // second, and rules out a third datagram.
        EXPECT_EQ(destinations, expected);
        if (!tshark || c.wireDestination == 0) continue;
        char path[] = "/tmp/zf-also-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_TRUE(WritePcap(path, frames));
        const std::string decoded =
            RunOutput(std::string("tshark -r ") + path + " -Y 'wol && !icmp' -T fields -e ip.dst -e udp.dstport");
        unlink(path);
        // (the server answers port 0 with an ICMP error that quotes the packet: not counted)
        EXPECT_EQ(decoded, "255.255.255.255\t0\n" + std::string(c.also) + "\t0\n");
    }
    if (!tshark) GTEST_SKIP() << "tshark is not installed; wire bytes checked only";
}

TEST_F(ProbesOnTheWire, SecureOnPasswordFollowsTheCopiesAndTsharkReadsIt) {
    struct Case {
        const char* text;
        size_t bytes;
        const char* decoded;  // as tshark's summary writes the password
    };
    // 102 bytes plus six or four. tshark writes a six-byte password like a MAC and a four-byte one
    // like an IPv4 address, so 01-02-03-04 reads 1.2.3.4.
    const Case cases[] = {
        {"A1:B2:C3:D4:E5:F6", 108, "a1:b2:c3:d4:e5:f6"},
        {"01-02-03-04", 106, "1.2.3.4"},
    };
    const bool tshark = RunQuiet("command -v tshark") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WireTap tap(peer_, "zp0");
        ASSERT_TRUE(tap.ok());
        WakeRequest request;
        request.mac = kMac;
        request.port = 7;
        request.serverAddress = ParseIpAddress(QStringLiteral("198.51.100.2"));
        // Fills request.password directly, in the form a typed password takes; the comparison
        // further down uses the same bytes.
        ASSERT_EQ(ParseWakePassword(QString::fromLatin1(c.text), &request.password), 1);
        WakeReport report;
        {
            NetnsEnter inside(sender_);
            ASSERT_TRUE(inside.ok());
            report = SendWakePacket(request);
        }
        EXPECT_EQ(report.sent, 1) << report.broadcastError;
        EXPECT_EQ(report.bytes, static_cast<int>(c.bytes));
        std::vector<Frame> frames = tap.Collect(300);
        std::vector<UdpDatagram> wakes = BroadcastsOf(frames);
        ASSERT_EQ(wakes.size(), 1u);
        ASSERT_EQ(wakes[0].payload.size(), c.bytes);
        const auto* password = reinterpret_cast<const unsigned char*>(request.password.constData());
        EXPECT_TRUE(std::equal(password, password + request.password.size(), wakes[0].payload.begin() + 102));
        // The password has been checked by now and has to go, because ExpectMagicPayload insists
        // on 102 bytes.
        wakes[0].payload.resize(102);
        ExpectMagicPayload(wakes[0].payload);
        if (!tshark) continue;
        char path[] = "/tmp/zf-passwd-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_TRUE(WritePcap(path, frames));
        // Port 7 belongs to tshark's echo dissector, which would hide the packet
        // from the wake-on-LAN one. Its wol.passwd field holds the password's
        // text rather than its bytes in tshark 4.0, so read the summary.
        std::string decoded = RunOutput(std::string("tshark -r ") + path +
                                        " --disable-protocol echo -Y wol -T fields -e udp.dstport -e _ws.col.Info");
        unlink(path);
        EXPECT_EQ(decoded.substr(0, 2), "7\t") << decoded;
        const std::string tail = std::string(", password ") + c.decoded + "\n";
        // The size is compared first: with a shorter output the unsigned subtraction would wrap
        // around and compare() would throw instead of failing the test. The text before the
        // password is left open, as it is tshark's own wording.
        EXPECT_TRUE(decoded.size() > tail.size() && decoded.compare(decoded.size() - tail.size(), tail.size(), tail) == 0)
            << decoded;
    }
    if (!tshark) GTEST_SKIP() << "tshark is not installed; wire bytes checked only";
}

// ---- Wake-on setting --------------------------------------------------------

// Asked without CAP_NET_RAW or CAP_NET_ADMIN, the kernel says a veth has no
// Wake-on-LAN; the link list names it with its MAC and carrier.
TEST_F(ProbesOnTheWire, WakeOnOfAVethIsRefusedWithoutPrivilege) {
    // Both questions are asked inside the thread without privileges, and the answers are checked
    // outside it.
    WakeOnFacts facts;
    QList<LinkFacts> links;
    ASSERT_TRUE(RunUnprivilegedIn(sender_, [&] {
        facts = QueryWakeOn(QStringLiteral("zs0"));
        links = MachineLinks();
    }));
    EXPECT_EQ(facts.state, WakeOnRefused);
    EXPECT_EQ(facts.error, EOPNOTSUPP);
    // Must hold before links[1] is read. Two entries are expected because this namespace has
    // loopback and zs0; the peer's end lives in another one and does not show.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].name, QStringLiteral("lo"));
    EXPECT_FALSE(links[0].ethernet);
    EXPECT_EQ(links[1].name, QStringLiteral("zs0"));
    // The MAC was given to `ip` in lower case, while LinkFacts carries it in upper case.
    EXPECT_EQ(links[1].mac, QString::fromLatin1(kSenderMac).toUpper());
    EXPECT_TRUE(links[1].ethernet && links[1].up && links[1].carrier);
    EXPECT_FALSE(links[1].wireless);
    EXPECT_EQ(WakeOnReport(links[1], facts),
              QStringList{QStringLiteral("zs0: cannot wake this machine: its driver has no Wake-on-LAN")});
}

// ---- route -----------------------------------------------------------------

TEST_F(ProbesOnTheWire, RouteNamesTheInterfaceAndSourceTheKernelWouldUse) {
    // A second interface carries the default route; the server is reached only
    // by the first, and a far network behind the peer by a gateway.
    std::string third = lab_.Add("t");
    ASSERT_FALSE(third.empty());
    ASSERT_TRUE(Join(sender_, "zs1", "198.51.100.129/25", "02:00:00:00:01:01", third, "zt0",
                     "198.51.100.130/25", "02:00:00:00:01:02"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "route replace default via 198.51.100.130"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "route add 198.51.100.192/27 via 198.51.100.2"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "route add unreachable 198.51.100.224/27"));
    std::string lonely = lab_.Add("e");
    ASSERT_FALSE(lonely.empty());

    struct Case {
        // A pointer, so a row can name the sender or the namespace that has no link.
        const std::string* ns;
        const char* address;
        RouteDescription expected;
    };
    auto route = [](int found, int local, int onLink, const char* name, const char* source, const char* gateway) {
        RouteDescription d;
        d.found = found;
        d.local = local;
        d.onLink = onLink;
        d.interfaceName = QString::fromLatin1(name);
        d.sourceAddress = QString::fromLatin1(source);
        d.gatewayAddress = QString::fromLatin1(gateway);
        return d;
    };
    // An on-link target has no gateway, and our own address is local, goes through "lo" and is not
    // counted as on-link. Where no route is found, the remaining fields must be zero or empty,
    // whether the cause is an unreachable route, a text that is no address or a namespace without
    // links.
    const Case cases[] = {
        {&sender_, "198.51.100.2", route(1, 0, 1, "zs0", "198.51.100.1", "")},
        {&sender_, "198.51.100.200", route(1, 0, 0, "zs0", "198.51.100.1", "198.51.100.2")},
        {&sender_, "203.0.113.9", route(1, 0, 0, "zs1", "198.51.100.129", "198.51.100.130")},
        {&sender_, "198.51.100.131", route(1, 0, 1, "zs1", "198.51.100.129", "")},
        {&sender_, "198.51.100.1", route(1, 1, 0, "lo", "198.51.100.1", "")},
        {&sender_, "198.51.100.230", route(0, 0, 0, "", "", "")},  // an unreachable route
        {&sender_, "not an address", route(0, 0, 0, "", "", "")},
        {&lonely, "198.51.100.2", route(0, 0, 0, "", "", "")},     // loopback only
    };
    for (const Case& c : cases) {
        // Entered per row and left at the end of it, since the rows do not share one namespace.
        NetnsEnter inside(*c.ns);
        ASSERT_TRUE(inside.ok());
        const RouteDescription got = DescribeRoute(ParseIpAddress(QString::fromLatin1(c.address)));
        EXPECT_EQ(got.found, c.expected.found) << c.address;
        EXPECT_EQ(got.local, c.expected.local) << c.address;
        EXPECT_EQ(got.onLink, c.expected.onLink) << c.address;
        EXPECT_EQ(got.interfaceName, c.expected.interfaceName) << c.address;
        EXPECT_EQ(got.sourceAddress, c.expected.sourceAddress) << c.address;
        EXPECT_EQ(got.gatewayAddress, c.expected.gatewayAddress) << c.address;
    }
}

// ---- service port -----------------------------------------------------------

// A listening TCP socket made inside `ns` (a socket keeps its namespace).
int ListenIn(const std::string& ns, int port) {
    NetnsEnter inside(ns);
    if (!inside.ok()) return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The address stays zero, which binds the listener to every local address in the namespace.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<uint16_t>(port));
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Gives -1 if any step failed, closing the socket first when there is one. Otherwise the
    // caller owns the descriptor and has to close it.
    if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(fd, 4) != 0)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

TEST_F(ProbesOnTheWireTimed, ServiceTryTellsAcceptedRefusedAndSilentApartWithinItsBound) {
    int listener = ListenIn(peer_, 445);
    ASSERT_GE(listener, 0);
    // The peer drops pings: a host may block ICMP and still serve.
    ASSERT_TRUE(NetnsLab::Exec(peer_, "sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
    // Refused by the sender's own kernel before a packet leaves, hence the shortest bound in the
    // table.
    ASSERT_TRUE(NetnsLab::Ip(sender_, "route add unreachable 198.51.100.160/32"));
    struct Case {
        const char* address;
        int port;
        ServiceAnswer answer;
        int64_t mostMs;  // when the answer must be known
    };
    // Port 139 has no listener, so the peer's kernel answers with a reset, which counts as an
    // answer and comes fast. For the missing host nothing comes back, so the try itself must give
    // up at its 300 ms, with 50 ms allowed for polling and scheduling.
    const Case cases[] = {
        {"198.51.100.2", 445, ServiceAccepted, 100},
        {"198.51.100.2", 139, ServiceRefused, 100},
        {"198.51.100.77", 445, ServiceNoAnswer, 300 + 50},  // no host: ARP fails only after seconds
        {"198.51.100.160", 445, ServiceUnreachable, 50},
    };
    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());
    for (const Case& c : cases) {
        ServiceTry attempt;
        int64_t begin = WireTap::NowMs();
        // Starting must return at once, because the caller is expected to go on with other work
        // between polls; the connection is completed by PollServiceTry.
        StartServiceTry(&attempt, PackIPv4(QString::fromLatin1(c.address)), c.port, 300);
        EXPECT_LT(WireTap::NowMs() - begin, 20) << c.address << ": starting held the caller";
        ServiceAnswer answer = ServiceWaiting;
        int64_t longestPoll = 0;
        // The limit of 2000 ms turns a try that never ends into a failed comparison instead of a
        // hanging suite.
        while (answer == ServiceWaiting && WireTap::NowMs() - begin < 2000) {
            int64_t before = WireTap::NowMs();
            answer = PollServiceTry(&attempt);
            longestPoll = std::max(longestPoll, WireTap::NowMs() - before);
            // With 5 ms between polls an answer is noticed at most about that much late, which the
            // bounds leave room for.
            if (answer == ServiceWaiting) usleep(5000);
        }
        int64_t took = WireTap::NowMs() - begin;
        EXPECT_EQ(answer, c.answer) << c.address << ":" << c.port;
        EXPECT_LE(took, c.mostMs) << c.address << ":" << c.port;
        EXPECT_LT(longestPoll, 20) << c.address << ": a poll held the caller";
        if (c.answer == ServiceNoAnswer) {
            // Giving up early would be wrong as well: a slow host has a right to the full 300 ms.
            EXPECT_GE(took, 300);
        }
        // Once there is an answer, the try must no longer hold a socket, whichever way it ended.
        EXPECT_EQ(attempt.fd, -1);
    }
    close(listener);
}

// ---- ping ------------------------------------------------------------------

struct PingOutcome {
    // 0 until the worker has an answer, then a round trip of at least 1 ms, -1 for a host or
    // network reported unreachable, or -2 when nothing came in time.
    int32_t result = 0;
    int32_t icmpUnavailable = 0;
    int64_t elapsedMs = 0;
    int64_t startMs = 0;  // how long StartPingThread held the caller
    int thread = 0;
};

// Starts one worker and polls it as the check cycle does.
PingOutcome PingAndPoll(const char* address, int32_t timeoutMs) {
    // On the heap because the worker writes to it from its own thread: if that thread has to be
    // left running, the request must outlive this function.
    auto request = std::make_unique<PingRequest>();
    request->address = ParseIpAddress(QString::fromLatin1(address));
    request->timeoutMs = timeoutMs;
    PingOutcome outcome;
    int64_t begin = WireTap::NowMs();
    outcome.thread = StartPingThread(request.get());
    outcome.startMs = WireTap::NowMs() - begin;
    while (IsThreadRunning(outcome.thread) && WireTap::NowMs() - begin < timeoutMs + 3000) usleep(1000);
    // Measured when the worker was seen to have ended, or when the wait of timeoutMs + 3000 ran
    // out, so 400 gives up after 3.4 seconds.
    outcome.elapsedMs = WireTap::NowMs() - begin;
    if (IsThreadRunning(outcome.thread)) {
        request.release();  // the worker still writes to it
        return outcome;
    }
    // Read after the worker ended, so these are its final values. A worker that did not end leaves
    // result at 0, which no test here takes for an answer.
    outcome.result = request->result.load();
    outcome.icmpUnavailable = request->icmpUnavailable.load();
    return outcome;
}

enum PathMode {
    PathDatagram,   // ping socket as an unprivileged user
    PathRaw,        // a raw socket of its own, as root
    PathSharedRaw,  // the raw socket opened at start-up, used without the capability
};

struct PathCase {
    const char* name;
    PathMode mode;
};

void PrintTo(const PathCase& path, std::ostream* out) { *out << path.name; }

// Runs alone: every path is timed to tens of milliseconds.
class PingPathsTimed : public ProbesOnTheWire, public ::testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        ProbesOnTheWire::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only. Without this
        // check the sysctl below would run against a namespace that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        // "1 0" is an empty range, its lower end being above the upper one, so no group may open a
        // ping socket and the raw ways are left. The other range lets every group in.
        const char* range = GetParam().mode == PathDatagram ? "0 2147483647" : "1 0";
        ASSERT_TRUE(NetnsLab::Exec(sender_, std::string("sysctl -qw net.ipv4.ping_group_range='") + range + "'"));
    }

    // Runs `work` in the sender namespace as the path needs, after checking
    // that the path is the one the worker will take.
    void OnPath(const std::function<void()>& work) {
        // Picks the surroundings by mode. `work` runs on whatever thread the mode needs, so tests
        // pass results out through captured variables and check them afterwards.
        const PathMode mode = GetParam().mode;
        auto checked = [&] {
            if (mode == PathSharedRaw) {
                EXPECT_NE(SharedRawIcmp(), nullptr);
            } else {
                IcmpKind kind = IcmpNone;
                // Opens a socket the way a worker would, just to see its kind, and closes it
                // again. If the kernel offered another kind, the test would pass or fail for a
                // path it does not name.
                int fd = OpenIcmpSocket(&kind);
                if (fd >= 0) close(fd);
                EXPECT_EQ(kind, mode == PathDatagram ? IcmpDatagram : IcmpRaw);
            }
            work();
        };
        if (mode == PathDatagram) {
            ASSERT_TRUE(RunUnprivilegedIn(sender_, checked)) << "could not drop CAP_NET_RAW";
        } else if (mode == PathSharedRaw) {
            ASSERT_TRUE(RunAfterFirstPhaseIn(sender_, checked)) << "the first phase did not give up CAP_NET_RAW";
        } else {
            NetnsEnter inside(sender_);
            ASSERT_TRUE(inside.ok());
            checked();
        }
    }
};

// Round trip of iputils ping on the same path, in ms (average), or -1.
double IputilsAverageMs(const std::string& ns, const char* address) {
    // Five quiet pings, 0.2 seconds apart, run by the suite's own root and not through OnPath. The
    // average gives the scale for the link, so the bound does not depend on how fast the machine
    // is.
    std::string out = RunOutput("ip netns exec " + ns + " ping -n -q -c 5 -i 0.2 -W 1 " + address);
    size_t at = out.find("rtt min/avg/max/mdev = ");
    if (at == std::string::npos) return -1;
    // The searched text is 23 characters long, so this finds the slash after the minimum. For
    // "0.041/0.052/0.060/0.007 ms" atof then starts at 0.052 and stops at the next slash.
    size_t slash = out.find('/', at + 23);
    return slash == std::string::npos ? -1 : std::atof(out.c_str() + slash + 1);
}

TEST_P(PingPathsTimed, AnsweringPeerGivesARoundTripCloseToIputilsPing) {
    WireTap tap(peer_, "zp0");
    ASSERT_TRUE(tap.ok());
    std::vector<int32_t> results;
    OnPath([&] {
        for (int i = 0; i < 5; ++i) results.push_back(PingAndPoll("198.51.100.2", 400).result);
    });
    ASSERT_EQ(results.size(), 5u);
    for (int32_t r : results) EXPECT_GE(r, 1);
    // Sorted so that results[2] is the median of five; one or two echoes delayed by a busy machine
    // do not decide the test.
    std::sort(results.begin(), results.end());
    double reference = IputilsAverageMs(sender_, "198.51.100.2");
    ASSERT_GT(reference, 0) << "iputils ping got no answer on the same path";
    // Our results are whole milliseconds and never below 1, so the reference is raised to 1 as
    // well before 5 ms are added: an average of 0.05 allows up to 6.
    EXPECT_LE(results[2], std::max(1.0, reference) + 5) << "iputils ping: " << reference << " ms";

    // On the wire: every echo of ours carried 8 payload bytes, n < 2^20, all different.
    std::set<uint64_t> payloads;
    int echoes = 0;
    for (const Frame& frame : tap.Collect(100, 256)) {
        size_t length = 0;
        const unsigned char* ip = IpPacketOf(frame, &length);
        // Byte 9 of the IP header is the protocol, and 1 is ICMP.
        if (ip == nullptr || ip[9] != 1) continue;
        // The low half of the first byte counts 32-bit words, so 5 means 20 bytes.
        size_t header = static_cast<size_t>(ip[0] & 0x0F) * 4;
        size_t total = static_cast<size_t>(ip[2] << 8 | ip[3]);
        // Type 8 is an echo request; the peer's replies have type 0. The payload is what remains
        // after both headers: 36 - 20 - 8 = 8 for ours, 84 - 20 - 8 = 56 for iputils, whose echoes
        // the same tap has recorded.
        if (ip[header] != 8 || total - header - 8 != 8) continue;  // iputils sends 56 bytes
        ++echoes;
        std::vector<unsigned char> payload(ip + header + 8, ip + header + 16);
        // A little-endian number below 2^20 fills bytes 0 and 1 and the lower half of byte 2. The
        // upper half of byte 2 and the five bytes after it must be zero.
        EXPECT_EQ(payload[2] & 0xF0, 0);
        EXPECT_TRUE(std::all_of(payload.begin() + 3, payload.end(), [](unsigned char b) { return b == 0; }));
        uint64_t packed = 0;
        std::memcpy(&packed, payload.data(), sizeof packed);
        payloads.insert(packed);
    }
    EXPECT_EQ(echoes, 5);
    EXPECT_EQ(payloads.size(), 5u) << "two echoes carried the same payload";
}

TEST_P(PingPathsTimed, SilentPeerGivesMinusTwoWithinTheTimeOutWhileTheCallerGoesOn) {
    ASSERT_TRUE(NetnsLab::Exec(peer_, "sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
    OnPath([&] {
        PingOutcome outcome = PingAndPoll("198.51.100.2", 400);
        EXPECT_GE(outcome.thread, 1);
        EXPECT_LT(outcome.startMs, 50) << "starting a worker held the caller";
        EXPECT_EQ(outcome.result, -2);
        // The lower bound catches a worker that gives up early and leaves 10 ms for rounding; the
        // upper one allows 150 ms for the worker to wind up and be noticed.
        EXPECT_GE(outcome.elapsedMs, 390);
        EXPECT_LE(outcome.elapsedMs, 400 + 150);
        EXPECT_FALSE(IsThreadRunning(outcome.thread));
    });
}

TEST_P(PingPathsTimed, UnreachableReportGivesMinusOne) {
    // The peer routes for 198.51.100.192/26 but has no way there, so it
    // answers with "host unreachable" quoting our echo.
    ASSERT_TRUE(NetnsLab::Exec(peer_, "sysctl -qw net.ipv4.ip_forward=1"));
    // The peer forwards, finds no way and reports back, so the -1 comes from a message on the
    // wire. The sender needs the matching route below to hand the echo to the peer in the first
    // place.
    ASSERT_TRUE(NetnsLab::Ip(peer_, "route add unreachable 198.51.100.192/26"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "route add 198.51.100.192/26 via 198.51.100.2"));
    // And one the sender's own kernel refuses at once.
    ASSERT_TRUE(NetnsLab::Ip(sender_, "route add unreachable 198.51.100.160/32"));
    OnPath([&] {
        PingOutcome far = PingAndPoll("198.51.100.200", 400);
        EXPECT_EQ(far.result, -1);
        // Well under the 400 ms time-out, so the report itself ended the wait, not the clock.
        EXPECT_LT(far.elapsedMs, 300);
        EXPECT_EQ(PingAndPoll("198.51.100.160", 400).result, -1);
    });
}

std::unique_ptr<PingRequest> WatchOf(const char* address) {
    auto request = std::make_unique<PingRequest>();
    request->address = ParseIpAddress(QString::fromLatin1(address));
    request->timeoutMs = 400;
    // A repeat interval turns the request into a watch, which sends again every 100 ms until it is
    // answered or stopped. Requests that leave it alone send one echo.
    request->repeatMs = 100;
    return request;
}

// Leaves the request to a worker that would not end, rather than free it under it.
void EndWatch(std::unique_ptr<PingRequest>& request, int thread) {
    // Asks the worker to stop and waits up to a second, 100 turns of 10 ms. For a watch that has
    // ended already this returns almost at once, and the caller's unique_ptr frees the request.
    request->stop.store(1);
    for (int i = 0; i < 100 && IsThreadRunning(thread); ++i) usleep(10000);
    if (IsThreadRunning(thread)) request.release();
}

// Quick mode's watch: on a silent host an echo every tenth, each with the next
// sequence number and its own payload, never closer than a tenth; once the host
// answers, the next echo ends it.
TEST_P(PingPathsTimed, WatchSendsAnEchoEveryTenthUntilOneIsAnswered) {
    ASSERT_TRUE(NetnsLab::Exec(peer_, "sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
    WireTap tap(peer_, "zp0");
    ASSERT_TRUE(tap.ok());
    auto request = WatchOf("198.51.100.2");
    int thread = 0;
    int64_t wokeMs = 0, answeredMs = 0;
    std::vector<std::pair<int64_t, Frame>> frames;
    OnPath([&] {
        thread = StartPingThread(request.get());
        ASSERT_GE(thread, 1);
        // At one echo per 100 ms, 1550 ms hold about sixteen, from 0 to 1500, and the check below
        // accepts 14 to 16. Recording ends before the peer may answer, so the echo that gets the
        // reply is not among them.
        frames = tap.CollectTimed(1550);
        ASSERT_TRUE(NetnsLab::Exec(peer_, "sysctl -qw net.ipv4.icmp_echo_ignore_all=0"));
        // Taken after the sysctl command has finished, so the time to start that command is not
        // charged to the watch.
        wokeMs = WireTap::NowMs();
        while (request->result.load() == 0 && WireTap::NowMs() - wokeMs < 2000) usleep(1000);
        answeredMs = WireTap::NowMs();
    });
    EXPECT_GE(request->result.load(), 1);
    // The host may wake just after an echo was lost, so nearly a full interval can pass before the
    // next one, plus 60 ms for the reply and for noticing it.
    EXPECT_LE(answeredMs - wokeMs, 100 + 60) << "the next echo should have found the host";
    for (int i = 0; i < 100 && IsThreadRunning(thread); ++i) usleep(1000);
    EXPECT_FALSE(IsThreadRunning(thread)) << "an answered watch ends";
    EndWatch(request, thread);

    std::vector<EchoRequestSeen> echoes = EchoRequestsOf(frames);
    ASSERT_GE(echoes.size(), 14u);
    EXPECT_LE(echoes.size(), 16u);
    std::set<uint64_t> payloads;
    for (size_t i = 0; i < echoes.size(); ++i) {
        payloads.insert(echoes[i].payload);
        if (i == 0) continue;
        // One identifier throughout shows that the watch keeps its socket or identity instead of
        // starting afresh for each echo.
        EXPECT_EQ(echoes[i].id, echoes[0].id);
        // The cast makes the comparison wrap with the 16-bit field: after 65535 comes 0.
        EXPECT_EQ(echoes[i].seq, static_cast<uint16_t>(echoes[i - 1].seq + 1));
        int64_t gap = echoes[i].atMs - echoes[i - 1].atMs;
        // The floor of 95 allows for the tap's millisecond clock; it is what keeps a silent host
        // from being flooded. The ceiling catches a skipped turn, which would show as about 200.
        EXPECT_GE(gap, 95) << "echo " << i;
        EXPECT_LE(gap, 160) << "echo " << i;
    }
    EXPECT_EQ(payloads.size(), echoes.size());
}

// A one-echo request started while the watch runs goes out on the watch's
// thread; a stop ends the watch within a turn.
TEST_P(PingPathsTimed, WatchCarriesAOneOffEchoAndEndsWhenStopped) {
    ASSERT_TRUE(NetnsLab::Exec(peer_, "sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
    auto request = WatchOf("198.51.100.2");
    // On the stack, so it has to be finished before the test ends; the loop below waits up to half
    // a second for it.
    PingRequest oneOff;
    oneOff.address = ParseIpAddress(QStringLiteral("198.51.100.1"));  // our own address answers
    int thread = 0, oneOffThread = 0, threadsWatching = 0, threadsWithOneOff = 0;
    int64_t stoppedMs = 0;
    OnPath([&] {
        thread = StartPingThread(request.get());
        ASSERT_GE(thread, 1);
        // Gives the watch time to be up and between echoes, so that the thread count taken next
        // includes it.
        usleep(250 * 1000);
        threadsWatching = ThreadCount();
        oneOffThread = StartPingThread(&oneOff);
        threadsWithOneOff = ThreadCount();
        for (int i = 0; i < 500 && IsThreadRunning(oneOffThread); ++i) usleep(1000);
        // Set once the one-off is done. While the watch carries it, stopping earlier could end the
        // thread that is to deliver its answer.
        request->stop.store(1);
        int64_t stopAt = WireTap::NowMs();
        for (int i = 0; i < 1000 && IsThreadRunning(thread); ++i) usleep(1000);
        stoppedMs = WireTap::NowMs() - stopAt;
    });
    // The one-off still gets a number of its own, which can be asked about like any other,
    // although no new thread stands behind it.
    EXPECT_GT(oneOffThread, thread);
    EXPECT_EQ(threadsWithOneOff, threadsWatching) << "the one-off got a thread of its own";
    EXPECT_FALSE(IsThreadRunning(oneOffThread));
    EXPECT_GE(oneOff.result.load(), 1);
    EXPECT_LE(stoppedMs, 150);
    // A watch stopped without an answer ends like a time-out, and the one-off's answer from our
    // own address must not be taken for the watched host's.
    EXPECT_EQ(request->result.load(), -2);
    EndWatch(request, thread);
    // with the watch gone, a one-off has a thread of its own again
    NetnsEnter inside(sender_);
    // Run by root in the sender's namespace, whichever path the case names.
    EXPECT_GE(PingAndPoll("198.51.100.1", 400).result, 1);
}

// Runs every PingPathsTimed test once for each of the three ways to get an ICMP socket.
INSTANTIATE_TEST_SUITE_P(Sockets, PingPathsTimed,
                         ::testing::Values(PathCase{"Datagram", PathDatagram}, PathCase{"Raw", PathRaw},
                                           PathCase{"SharedRaw", PathSharedRaw}),
                         [](const ::testing::TestParamInfo<PathCase>& param) { return param.param.name; });

TEST_F(ProbesOnTheWire, NoIcmpSocketAtAllIsReported) {
    ASSERT_TRUE(NetnsLab::Exec(sender_, "sysctl -qw net.ipv4.ping_group_range='1 0'"));
    PingRequest request;
    request.address = ParseIpAddress(QStringLiteral("198.51.100.2"));
    // Calls the worker directly, so it runs on the thread that lost the capability and has
    // returned by the time the request is read. With the empty group range neither a ping socket
    // nor a raw one can be opened.
    ASSERT_TRUE(RunUnprivilegedIn(sender_, [&] { PingWorker(&request); }));
    EXPECT_EQ(request.result.load(), -2);
    EXPECT_EQ(request.icmpUnavailable.load(), 1);
}

// A raw socket hands each packet to one reader only: workers that wait on the
// shared one at the same time must still each get their own answer.
TEST_F(ProbesOnTheWire, WorkersWaitingOnTheSharedRawSocketAtOnceEachGetTheirOwnAnswer) {
    // Rules ping sockets out, so that the workers have nothing but the shared raw socket to use.
    ASSERT_TRUE(NetnsLab::Exec(sender_, "sysctl -qw net.ipv4.ping_group_range='1 0'"));
    struct Case {
        const char* address;
        bool answers;
    };
    // Workers for hosts that do not exist wait first, so that every answer
    // comes while several threads watch the socket.
    const Case cases[] = {
        {"198.51.100.77", false}, {"198.51.100.78", false}, {"198.51.100.79", false},
        {"198.51.100.2", true},   {"198.51.100.1", true},   {"198.51.100.2", true},
        {"198.51.100.1", true},   {"198.51.100.2", true},
    };
    std::vector<std::unique_ptr<PingRequest>> requests;
    std::vector<int> threads;
    ASSERT_TRUE(RunAfterFirstPhaseIn(sender_, [&] {
        for (const Case& c : cases) {
            auto request = std::make_unique<PingRequest>();
            request->address = ParseIpAddress(QString::fromLatin1(c.address));
            // Long enough that the three silent workers are still waiting while the later ones get
            // their replies.
            request->timeoutMs = 800;
            threads.push_back(StartPingThread(request.get()));
            // Moving the pointer does not move the request it owns, so the address given to the
            // worker stays valid while the vector grows.
            requests.push_back(std::move(request));
        }
        int64_t begin = WireTap::NowMs();
        auto anyRunning = [&] {
            return std::any_of(threads.begin(), threads.end(), [](int t) { return IsThreadRunning(t); });
        };
        while (anyRunning() && WireTap::NowMs() - begin < 3000) usleep(1000);
        // Leave the requests to workers that would not end, rather than free them under them.
        if (anyRunning())
            for (auto& request : requests) request.release();
    }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": " + cases[i].address);
        ASSERT_GE(threads[i], 1);
        ASSERT_FALSE(IsThreadRunning(threads[i]));
        if (cases[i].answers) {
            EXPECT_GE(requests[i]->result.load(), 1);
        } else {
            EXPECT_EQ(requests[i]->result.load(), -2);
        }
    }
}

// Read off /proc/thread-self/status: whether CAP_NET_RAW is in each set, and no_new_privs.
struct ThreadPrivileges {
    // Starts with the worst answer, held in every set and no_new_privs off, so a line missing from
    // the status file makes the test fail rather than pass.
    bool inheritable = true, permitted = true, effective = true, ambient = true;
    bool noNewPrivs = false;
};

ThreadPrivileges ReadThreadPrivileges() {
    ThreadPrivileges found;
    // Describes the thread that reads it, so this must be called on the very thread that gave the
    // capability up.
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    // The sets are printed as hexadecimal masks with one bit per capability. CAP_NET_RAW is number
    // 13, so a mask of 2000 means held and 0 means not.
    auto netRaw = [](const std::string& hex) { return ((std::stoull(hex, nullptr, 16) >> CAP_NET_RAW) & 1) != 0; };
    while (std::getline(status, line)) {
        const size_t colon = line.find(':');
        // When there is no colon, npos + 1 wraps to 0 and the search merely starts at the front;
        // the check that follows drops such a line before either position is used.
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        if (colon == std::string::npos || start == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        const std::string value = line.substr(start);
        if (key == "CapInh") found.inheritable = netRaw(value);
        if (key == "CapPrm") found.permitted = netRaw(value);
        if (key == "CapEff") found.effective = netRaw(value);
        if (key == "CapAmb") found.ambient = netRaw(value);
        if (key == "NoNewPrivs") found.noNewPrivs = value == "1";
    }
    return found;
}

// The first phase opens only what needs the capability it holds, then holds
// it in no set; without it nothing is opened and the probes go on as before.
TEST_F(ProbesOnTheWire, FirstPhaseOpensWhatNeedsTheCapabilityThenHoldsItInNoSet) {
    struct Case {
        const char* name;
        bool capability;
        const char* pingRange;
        bool rawIcmp, rawUdp;
    };
    // Raw ICMP is opened only where ping sockets are not allowed and the capability is there. Raw
    // UDP needs the capability alone, as no unprivileged socket can stand in for it.
    const Case cases[] = {
        {"no ping sockets", true, "1 0", true, true},
        {"ping sockets allowed", true, "0 2147483647", false, true},  // they need no privilege
        {"without the capability", false, "1 0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(NetnsLab::Exec(sender_, std::string("sysctl -qw net.ipv4.ping_group_range='") + c.pingRange + "'"));
        PrivilegedStart start;
        bool icmp = false, udp = false, arranged = false;
        ThreadPrivileges after;
        // A thread per row, because a capability given up does not come back: on the test's own
        // thread the first row would spoil the ones after it.
        std::thread phase([&] {
            NetnsEnter inside(sender_);
            // The third row drops the capability before the first phase begins, so that it starts
            // out without it. `arranged` stays false if the set-up failed, which keeps the
            // defaults from being checked as results.
            if (!inside.ok() || (!c.capability && !DropNetRawOnThisThread())) return;
            arranged = true;
            start = OpenPrivilegedSocketsThenDrop();
            icmp = SharedRawIcmp() != nullptr;
            udp = SharedRawUdp();
            // Everything is read before the sockets are closed and while still on this thread; the
            // checks follow after the join.
            after = ReadThreadPrivileges();
            ClosePrivilegedSockets();
        });
        phase.join();
        ASSERT_TRUE(arranged);
        EXPECT_EQ(start.held, c.capability);
        EXPECT_EQ(start.dropped, c.capability);
        // Having nothing to drop is no failure: without the capability, held and dropped are both
        // false and the message stays empty.
        EXPECT_EQ(start.failure, "");
        EXPECT_EQ(icmp, c.rawIcmp);
        EXPECT_EQ(udp, c.rawUdp);
        EXPECT_FALSE(after.inheritable || after.permitted || after.effective || after.ambient);
        // Expected in all three rows, so no_new_privs is set even when there was no capability to
        // give up.
        EXPECT_TRUE(after.noNewPrivs);
    }
}

TEST_F(ProbesOnTheWire, ThreadNumbersCountUpAndEndedWorkersAreNotRunning) {
    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());
    // Numbers start at 1, so 0 can stand for no thread and must never count as running.
    EXPECT_FALSE(IsThreadRunning(0));
    PingOutcome first = PingAndPoll("198.51.100.2", 400);
    PingOutcome second = PingAndPoll("198.51.100.2", 400);
    EXPECT_GE(first.thread, 1);
    // Exactly one more, which holds because nothing else starts a worker between the two calls.
    EXPECT_EQ(second.thread, first.thread + 1);
    EXPECT_GE(first.result, 1);
    EXPECT_FALSE(IsThreadRunning(first.thread));
    EXPECT_FALSE(IsThreadRunning(second.thread));
}

// ---- ARP -------------------------------------------------------------------

TEST_F(ProbesOnTheWire, ArpFindsThePeerAfterAPingAndOurOwnInterface) {
    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());
    // The echo makes the kernel learn the peer's MAC, so the look-up that follows can find it in
    // the table. Our own address has no entry there and must be answered from the interface.
    ASSERT_GE(PingAndPoll("198.51.100.2", 400).result, 1);
    EXPECT_EQ(ArpLookupMac(QStringLiteral("198.51.100.2")), QStringLiteral("02:00:0A:0B:0C:0D"));
    EXPECT_EQ(ArpLookupMac(QStringLiteral("198.51.100.1")), QStringLiteral("02:00:00:00:00:01"));
}

TEST_F(ProbesOnTheWire, NeighbourTableGivesTheMacThatAnsweredWithoutAsking) {
    WireTap tap(peer_, "zp0");
    ASSERT_TRUE(tap.ok());
    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());
    // Before any traffic there is no entry, and looking sends nothing.
    EXPECT_FALSE(NeighbourTableMac(ParseIpAddress(QStringLiteral("198.51.100.2"))).valid);
    // An empty capture is possible because IPv6 was switched off before the link came up;
    // otherwise its own messages could appear here.
    EXPECT_TRUE(tap.Collect(100).empty()) << "the look-up sent a frame";
    ASSERT_GE(PingAndPoll("198.51.100.2", 400).result, 1);
    EXPECT_EQ(NeighbourTableMac(ParseIpAddress(QStringLiteral("198.51.100.2"))).Text(), QStringLiteral("02:00:0A:0B:0C:0D"));
    // Another host takes the address over: once the old entry is gone, the
    // next answered ping leaves the new host's MAC.
    ASSERT_TRUE(NetnsLab::Ip(peer_, "link set zp0 address 02:00:0a:0b:0c:0e"));
    // Without the flush the kernel would go on using the entry for the old MAC, and the ping would
    // not lead it to ask again.
    ASSERT_TRUE(NetnsLab::Ip(sender_, "neigh flush dev zs0"));
    ASSERT_GE(PingAndPoll("198.51.100.2", 400).result, 1);
    EXPECT_EQ(NeighbourTableMac(ParseIpAddress(QStringLiteral("198.51.100.2"))).Text(), QStringLiteral("02:00:0A:0B:0C:0E"));
}

TEST_F(ProbesOnTheWire, ArpPromptsTheKernelForAHostNotYetSeen) {
    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());
    // No ping comes first, unlike above: the look-up itself has to make the kernel ask for the
    // address and then wait for the entry.
    EXPECT_EQ(ArpLookupMac(QStringLiteral("198.51.100.2")), QStringLiteral("02:00:0A:0B:0C:0D"));
}

TEST_F(ProbesOnTheWireTimed, ArpOfAnAddressWithNoHostGivesEmptyTextWithinTheBound) {
    WireTap tap(peer_, "zp0");
    ASSERT_TRUE(tap.ok());
    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());
    int64_t begin = WireTap::NowMs();
    EXPECT_EQ(ArpLookupMac(QStringLiteral("198.51.100.77")), QString());
    // Nobody answers for this address, so the look-up ends by its own limit; 200 ms are allowed on
    // top.
    EXPECT_LE(WireTap::NowMs() - begin, kArpPromptMs + 200);
    bool asked = false;
    // An ARP frame is 14 bytes of Ethernet header and 28 of ARP, 42 together. 0x0806 at offset 12
    // is its type, and the address asked for stands in the last four bytes, 38 to 41.
    for (const Frame& frame : tap.Collect(100))
        asked = asked || (frame.size() >= 42 && frame[12] == 0x08 && frame[13] == 0x06 && frame[38] == 198 &&
                          frame[39] == 51 && frame[40] == 100 && frame[41] == 77);
    EXPECT_TRUE(asked) << "no ARP request for 198.51.100.77 went out";

    // Beyond the link (via the gateway) there is nothing to ask for.
    begin = WireTap::NowMs();
    EXPECT_EQ(ArpLookupMac(QStringLiteral("198.51.100.200")), QString());
    // The address lies outside zs0's /25, so the look-up must return at once and not sit out the
    // time it grants a host on the link.
    EXPECT_LT(WireTap::NowMs() - begin, 100);
}

// ---- address roles ----------------------------------------------------------

TEST_F(ProbesOnTheWire, AddressesThatCannotBeAnotherHostAreKnown) {
    // A second address with a broadcast address of its own choosing, and an
    // interface that is down, whose address and broadcast belong to no one.
    ASSERT_TRUE(NetnsLab::Ip(sender_, "addr add 198.51.100.200/25 brd 198.51.100.250 dev zs0"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "link add zx0 type veth peer name zx1"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "addr add 203.0.113.9/24 brd + dev zx0"));
    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());
    struct Case {
        const char* address;
        AddressRole role;
    };
    const Case cases[] = {
        {"127.0.0.1", AddressThisMachine},     {"127.45.6.7", AddressThisMachine},
        {"198.51.100.1", AddressThisMachine},  {"198.51.100.200", AddressThisMachine},
        {"255.255.255.255", AddressBroadcast}, {"198.51.100.127", AddressBroadcast},
        {"198.51.100.250", AddressBroadcast},  {"198.51.100.255", AddressBroadcast},
        {"198.51.100.2", AddressElsewhere},    {"198.51.100.0", AddressElsewhere},
        {"198.51.100.128", AddressElsewhere},  {"203.0.113.9", AddressElsewhere},
        {"203.0.113.255", AddressElsewhere},   {"128.0.0.1", AddressElsewhere},
    };
    for (const Case& c : cases) EXPECT_EQ(RoleOfAddress(PackIPv4(QString::fromLatin1(c.address))), c.role) << c.address;
}

// ---- adapter check ----------------------------------------------------------

TEST_F(ProbesOnTheWire, AdapterCheckListsTheFirstTwentyOfTwentySixAddresses) {
    // Adds 10 to 34, 25 addresses, which make 26 together with 198.51.100.1.
    for (int i = 10; i < 35; ++i)
        ASSERT_TRUE(NetnsLab::Ip(sender_, "addr add 198.51.100." + std::to_string(i) + "/25 dev zs0"));
    // An interface that is down holds an address that must not be listed.
    ASSERT_TRUE(NetnsLab::Ip(sender_, "link add zx0 type veth peer name zx1"));
    ASSERT_TRUE(NetnsLab::Ip(sender_, "addr add 198.51.100.99/25 dev zx0"));
    NetnsEnter inside(sender_);
    ASSERT_TRUE(inside.ok());

    struct Case {
        const char* pattern;
        AdapterMatch match;
    };
    const Case cases[] = {
        {"198.51.100.*", AdapterMatched}, {"198.51.*.*", AdapterMatched},
        {"10.*.*.*", AdapterNoMatch},     {"198.51.100.34", AdapterNoMatch},
        {"198", AdapterPatternInvalid},   {"", AdapterPatternEmpty},
    };
    QStringList texts;
    for (const Case& c : cases) {
        const AdapterFinding finding = CheckAdapter(QString::fromLatin1(c.pattern));
        EXPECT_EQ(finding.match, c.match) << c.pattern;
        // Collected for every pattern, since the listing must not depend on the pattern or on the
        // match.
        texts.append(AdapterInfoText(finding.listing));
    }
    const QString text = texts.value(0);
    EXPECT_TRUE(text.startsWith(LocalHostName() + QLatin1Char(' '))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral(" 20 adapter(s)\r\n1 - 198.51.100.1 - 02:00:00:00:00:01\r\n"
                                             "2 - 198.51.100.10 - 02:00:00:00:00:01\r\n")))
        << qPrintable(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n20 - 198.51.100.28 - 02:00:00:00:00:01"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("198.51.100.99")));
    EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1 -")));
    EXPECT_EQ(texts.removeDuplicates(), texts.size() - 1) << "the list changed between passes";
}

}  // namespace
