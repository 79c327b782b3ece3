// The link watch against a real network stack: frames sent from the server's
// side of a veth pair (a packet socket there writes whatever source MAC we
// ask for), and what the watch on the program's side makes of them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/tick.h"
#include "probes/echo_packet.h"
#include "probes/link_watch.h"
#include "probes/privileged_sockets.h"
#include "probes/socket_keeper.h"
#include "tests/support/netns.h"
#include "tests/support/wire_tap.h"

namespace {

const unsigned char kClientMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const unsigned char kWokenMac[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x02};
const unsigned char kOtherMac[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x99};
const unsigned char kBroadcastMac[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const char* kClient = "198.51.100.1";
const char* kServer = "198.51.100.2";

uint32_t Address(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

using Bytes = std::vector<unsigned char>;

Bytes Ethernet(const unsigned char* to, const unsigned char* from, uint16_t type) {
    Bytes frame(to, to + 6);
    frame.insert(frame.end(), from, from + 6);
    frame.push_back(static_cast<unsigned char>(type >> 8));
    frame.push_back(static_cast<unsigned char>(type));
    return frame;
}

void Put(Bytes& frame, const void* bytes, size_t length) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    frame.insert(frame.end(), p, p + length);
}

// op 1 request, 2 reply; sender and target addresses dotted.
Bytes Arp(const unsigned char* from, const unsigned char* to, int op, const char* sender, const char* target) {
    Bytes frame = Ethernet(to, from, ETH_P_ARP);
    const unsigned char head[8] = {0, 1, 8, 0, 6, 4, 0, static_cast<unsigned char>(op)};
    Put(frame, head, sizeof head);
    Put(frame, from, 6);
    const uint32_t s = Address(sender), t = Address(target);
    Put(frame, &s, 4);
    Put(frame, op == 2 ? to : kBroadcastMac, 6);
    Put(frame, &t, 4);
    return frame;
}

// IPv4 from `source` to `destination` carrying `payload` under `protocol`.
Bytes Ipv4(const unsigned char* from, const unsigned char* to, const char* source, const char* destination,
           unsigned char protocol, const Bytes& payload) {
    Bytes frame = Ethernet(to, from, ETH_P_IP);
    unsigned char ip[20] = {0x45};
    const size_t total = sizeof ip + payload.size();
    ip[2] = static_cast<unsigned char>(total >> 8);
    ip[3] = static_cast<unsigned char>(total);
    ip[8] = 64;
    ip[9] = protocol;
    const uint32_t s = Address(source), d = Address(destination);
    std::memcpy(ip + 12, &s, 4);
    std::memcpy(ip + 16, &d, 4);
    const uint16_t sum = InternetChecksum(ip, sizeof ip);
    ip[10] = static_cast<unsigned char>(sum >> 8);
    ip[11] = static_cast<unsigned char>(sum);
    Put(frame, ip, sizeof ip);
    Put(frame, payload.data(), payload.size());
    return frame;
}

Bytes EchoReply(uint16_t id, uint16_t seq) {
    EchoProbe probe;
    probe.id = id;
    probe.seq = seq;
    Bytes icmp(kEchoRequestBytes);
    BuildEchoRequest(probe, icmp.data());
    icmp[0] = 0;  // a reply
    icmp[2] = icmp[3] = 0;
    const uint16_t sum = InternetChecksum(icmp.data(), icmp.size());
    icmp[2] = static_cast<unsigned char>(sum >> 8);
    icmp[3] = static_cast<unsigned char>(sum);
    return icmp;
}

class LinkWatchOnTheWire : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunsAsRoot()) GTEST_SKIP() << "network namespace tests need root; run the suite as root";
        client_ = lab_.Add("c");
        server_ = lab_.Add("s");
        ASSERT_FALSE(client_.empty() || server_.empty());
        ASSERT_TRUE(NetnsLab::JoinPair(client_, server_, "zlw"));
        // Frames from the server's side, with any source MAC.
        std::thread opener([this] {
            NetnsEnter inside(server_);
            if (!inside.ok()) return;
            sender_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
            serverLink_ = static_cast<int>(if_nametoindex("zlw1"));
        });
        opener.join();
        ASSERT_GE(sender_, 0);
        ASSERT_GT(serverLink_, 0);
    }
    void TearDown() override {
        if (sender_ >= 0) close(sender_);
    }

    void Send(const Bytes& frame) {
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_ifindex = serverLink_;
        to.sll_halen = 6;
        std::memcpy(to.sll_addr, frame.data(), 6);
        ASSERT_EQ(sendto(sender_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(frame.size()));
    }

    // Runs `work` on a thread of its own in the program's namespace after the
    // first phase (the link socket opened, the capability given up), with
    // the link watch for the server and the woken MAC; false when that could
    // not be arranged.
    bool WithLinkWatch(const std::function<void(LinkWatch&)>& work) {
        bool arranged = false;
        std::thread program([&] {
            NetnsEnter inside(client_);
            if (!inside.ok()) return;
            const PrivilegedStart start = OpenPrivilegedSocketsThenDrop(false, true);
            const std::shared_ptr<LinkWatch> link = WatchLinkFor(IpAddressFromIPv4(Address(kServer)), MacFromBytes(kWokenMac));
            arranged = start.dropped && link != nullptr && link->usable();
            if (arranged) work(*link);
            ClosePrivilegedSockets();
        });
        program.join();
        return arranged;
    }

    NetnsLab lab_;
    std::string client_, server_;
    int sender_ = -1;
    int serverLink_ = 0;
};

// Only frames from the woken MAC are signs of life, and only the host's own
// (not its answer to our ARP request) tell that it is up; ARP from the
// server's address and echo replies from it pass the kernel's filter from
// any MAC, and nothing else reaches the program at all.
TEST_F(LinkWatchOnTheWire, OnlyFramesFromTheWokenMacAreSignsOfLife) {
    const Bytes udp(8 + 4, 0);
    const Bytes ipv6 = [] {
        Bytes frame = Ethernet(kBroadcastMac, kWokenMac, 0x86DD);
        frame.resize(frame.size() + 40, 0);
        return frame;
    }();
    Bytes otherIpv6 = ipv6;
    std::memcpy(otherIpv6.data() + 6, kOtherMac, 6);
    struct Case {
        const char* name;
        Bytes frame;
        bool queued, life, unprompted, arpAnswered, arpFromOther;
    };
    const std::vector<Case> cases = {
        {"broadcast datagram from another MAC", Ipv4(kOtherMac, kBroadcastMac, kServer, "255.255.255.255", 17, udp),
         false, false, false, false, false},
        {"IPv6 from another MAC", otherIpv6, false, false, false, false, false},
        {"ARP request of another host", Arp(kOtherMac, kBroadcastMac, 1, "198.51.100.7", kClient), false, false, false,
         false, false},
        {"gratuitous ARP for the server's address from another MAC", Arp(kOtherMac, kBroadcastMac, 1, kServer, kServer),
         true, false, false, false, true},
        {"another MAC's answer for the server's address", Arp(kOtherMac, kClientMac, 2, kServer, kClient), true, false,
         false, false, true},
        {"IPv6 from the woken MAC", ipv6, true, true, true, false, false},
        {"broadcast datagram from the woken MAC", Ipv4(kWokenMac, kBroadcastMac, "0.0.0.0", "255.255.255.255", 17, udp),
         true, true, true, false, false},
        {"gratuitous ARP from the woken MAC", Arp(kWokenMac, kBroadcastMac, 1, kServer, kServer), true, true, true, true,
         false},
        {"the woken MAC's answer to our ARP request", Arp(kWokenMac, kClientMac, 2, kServer, kClient), true, true, false,
         true, false},
    };
    const bool arranged = WithLinkWatch([&](LinkWatch& link) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const uint32_t before = link.LifeCount();
            Send(c.frame);
            pollfd watch{link.fd(), POLLIN, 0};
            EXPECT_EQ(poll(&watch, 1, c.queued ? 1000 : 150) == 1, c.queued);
            const LinkSigns facts = link.Drain();
            EXPECT_EQ(facts.life, c.life);
            EXPECT_EQ(facts.unprompted, c.unprompted);
            EXPECT_EQ(facts.arpAnswered, c.arpAnswered);
            EXPECT_EQ(facts.arpFromOther, c.arpFromOther);
            if (c.arpFromOther) {
                EXPECT_EQ(std::memcmp(facts.otherMac, kOtherMac, 6), 0);
            }
            EXPECT_EQ(link.LifeCount() - before, c.life ? 1u : 0u);
        }
        unsigned char other[6] = {};
        EXPECT_TRUE(link.OtherArpSource(other));
        EXPECT_EQ(std::memcmp(other, kOtherMac, 6), 0);
        // An echo reply at the server's address from another MAC is read with that MAC.
        Send(Ipv4(kOtherMac, kClientMac, kServer, kClient, 1, EchoReply(0x1234, 0x0042)));
        pollfd watch{link.fd(), POLLIN, 0};
        EXPECT_EQ(poll(&watch, 1, 1000), 1);
        unsigned char mac[6] = {};
        EXPECT_TRUE(link.ReplySource(0x1234, 0x0042, mac));
        EXPECT_EQ(std::memcmp(mac, kOtherMac, 6), 0);
        EXPECT_FALSE(link.ReplySource(0x1234, 0x0043, mac));
    });
    ASSERT_TRUE(arranged) << "the first phase or the link watch could not be set up";
}

// A reply to one of our echoes that comes after the echo was given up is a
// sign of life, once, from whatever MAC; one in time is the echo's answer,
// and replies to other programs' pings (another identifier or sequence
// number) say nothing.
TEST_F(LinkWatchOnTheWire, ALateReplyToOurEchoIsOneSignOfLife) {
    struct Case {
        const char* name;
        const unsigned char* from;
        uint16_t id, seq;
        uint32_t signs;
    };
    // Ours: 0x0A01 with 1 and 3 late, 2 still in time.
    const Case cases[] = {
        {"another program's echo with our sequence number", kOtherMac, 0x0B00, 1, 0},
        {"our identifier with another sequence number", kOtherMac, 0x0A01, 9, 0},
        {"ours in time", kOtherMac, 0x0A01, 2, 0},
        {"ours late, from another MAC", kOtherMac, 0x0A01, 1, 1},
        {"the same late reply again", kOtherMac, 0x0A01, 1, 0},
        {"ours late, from the woken MAC (a sign as any frame of it)", kWokenMac, 0x0A01, 3, 1},
    };
    const bool arranged = WithLinkWatch([&](LinkWatch& link) {
        const int64_t now = MonotonicClockNs();
        link.NoteEcho(0x0A01, 1, now);
        link.NoteEcho(0x0A01, 2, now + 60 * 1000000000LL);
        link.NoteEcho(0x0A01, 3, now);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const uint32_t before = link.LifeCount();
            Send(Ipv4(c.from, kClientMac, kServer, kClient, 1, EchoReply(c.id, c.seq)));
            pollfd watch{link.fd(), POLLIN, 0};
            EXPECT_EQ(poll(&watch, 1, 1000), 1);
            link.Drain();
            EXPECT_EQ(link.LifeCount() - before, c.signs);
        }
    });
    ASSERT_TRUE(arranged) << "the first phase or the link watch could not be set up";
}

// The raw and packet sockets this process holds: AF_PACKET, or SOCK_RAW of
// an IP family (netlink's are raw too, and need no privilege).
std::set<int> RawSocketsHeld() {
    std::set<int> held;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return held;
    for (dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        int domain = -1, type = -1;
        socklen_t length = sizeof domain;
        if (entry->d_name[0] == '.' || getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) continue;
        length = sizeof type;
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length);
        if (domain == AF_PACKET || (type == SOCK_RAW && (domain == AF_INET || domain == AF_INET6))) held.insert(fd);
    }
    closedir(folder);
    return held;
}

// Code of the program's own process (a plugin, say) can write to the
// keeper's channel: what it asks beyond the program's needs is refused, and
// what leaves is only what the keeper builds: this machine's MAC as the
// source, a magic packet as the only UDP. The process itself never holds a
// raw or packet socket.
TEST_F(LinkWatchOnTheWire, TheKeeperRefusesWhatTheProgramNeverAsks) {
    WireTap tap(server_, "zlw1");
    ASSERT_TRUE(tap.ok());
    const std::set<int> before = RawSocketsHeld();
    std::set<int> after;
    KeeperRequest magic;
    magic.ask = KeeperMagic;
    magic.address = Address("198.51.100.255");
    magic.magicBytes = 102;
    std::memset(magic.magic, 0xFF, 6);
    for (int k = 0; k < 16; ++k) std::memcpy(magic.magic + 6 + 6 * k, kWokenMac, 6);
    struct Case {
        const char* name;
        KeeperRequest request;
        int error;
    };
    std::vector<Case> cases = {{"a magic packet", magic, 0}};
    cases.push_back({"an ask the keeper does not know", magic, EINVAL});
    cases.back().request.ask = 99;
    cases.push_back({"a magic packet with one copy changed", magic, EINVAL});
    cases.back().request.magic[6 + 6 * 7] ^= 0x10;
    cases.push_back({"a longer magic packet than any", magic, EINVAL});
    cases.back().request.magicBytes = 200;
    cases.push_back({"a negative interface", magic, EINVAL});
    cases.back().request.interfaceIndex = -1;
    cases.push_back({"another server for the locked filter", KeeperRequest(), EPERM});
    cases.back().request.ask = KeeperTarget;
    cases.back().request.address = Address("198.51.100.3");
    int sent = 0, refused = 0;
    std::string handedBack;
    const bool arranged = WithLinkWatch([&](LinkWatch& link) {
        after = RawSocketsHeld();
        // A frame of the woken MAC's: what comes back is what the watch reads
        // of it, not its bytes (which might be another user's).
        const std::string secret = "another user's datagram";
        Send(Ipv4(kWokenMac, kClientMac, kServer, kClient, 17, Bytes(secret.begin(), secret.end())));
        pollfd ready{link.fd(), POLLIN, 0};
        EXPECT_EQ(poll(&ready, 1, 1000), 1);
        char message[512];
        const ssize_t got = recv(link.fd(), message, sizeof message, MSG_DONTWAIT);
        if (got > 0) handedBack.assign(message, static_cast<size_t>(got));
        EXPECT_EQ(handedBack.find("another user"), std::string::npos);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            KeeperAnswer answer;
            EXPECT_TRUE(AskKeeper(c.request, &answer));
            EXPECT_EQ(answer.error, c.error) << std::strerror(answer.error);
        }
        // A frame of its own, source and all, is no ask.
        const int channel = KeeperCommandChannel();
        Bytes forged = Ipv4(kOtherMac, kWokenMac, kClient, kServer, 17, Bytes(12, 0));
        ASSERT_EQ(send(channel, forged.data(), forged.size(), MSG_NOSIGNAL), static_cast<ssize_t>(forged.size()));
        pollfd watch{channel, POLLIN, 0};
        ASSERT_EQ(poll(&watch, 1, 1000), 1);
        KeeperAnswer answer;
        ASSERT_EQ(recv(channel, &answer, sizeof answer, 0), static_cast<ssize_t>(sizeof answer));
        EXPECT_EQ(answer.error, EINVAL);
        // A burst: the keeper sends a hundred ARP requests in a second at most.
        for (int i = 0; i < 150; ++i) {
            KeeperRequest arp;
            arp.ask = KeeperArp;
            AskKeeper(arp, &answer);
            sent += answer.error == 0;
            refused += answer.error == EBUSY;
        }
    });
    ASSERT_TRUE(arranged) << "the first phase or the link watch could not be set up";
    EXPECT_FALSE(handedBack.empty()) << "the woken MAC's frame did not come back at all";
    for (int fd : after) EXPECT_TRUE(before.count(fd) != 0) << "descriptor " << fd << " is a raw or packet socket";
    EXPECT_LE(sent, 100);
    EXPECT_EQ(sent + refused, 150);
    int magicSeen = 0, arpSeen = 0;
    for (const Frame& frame : tap.Collect(300, 1024)) {
        // The server's own answers are on its link too.
        if (frame.size() < 14 || std::memcmp(frame.data() + 6, kWokenMac, 6) == 0) continue;
        EXPECT_EQ(std::memcmp(frame.data() + 6, kClientMac, 6), 0) << "a frame from another source MAC";
        arpSeen += frame[12] == 0x08 && frame[13] == 0x06;
        for (const UdpDatagram& d : UdpDatagramsOf({frame})) {
            EXPECT_EQ(d.port, 0);
            EXPECT_EQ(d.payload.size(), 102u);
            ++magicSeen;
        }
    }
    EXPECT_EQ(magicSeen, 1);
    EXPECT_EQ(arpSeen, sent);
}

// The watch asks the link from the program's side: a broadcast ARP request
// for the server from this machine's address, and an echo in a frame to the
// woken MAC, past the neighbour table (which stays empty).
TEST_F(LinkWatchOnTheWire, AsksTheLinkWithArpAndFramedEchoes) {
    int tap = -1;
    std::thread opener([&] {
        NetnsEnter inside(server_);
        if (inside.ok()) tap = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
    });
    opener.join();
    ASSERT_GE(tap, 0);
    NeighbourKind neighbour = NeighbourUnknown;
    const bool arranged = WithLinkWatch([&](LinkWatch& link) {
        EXPECT_TRUE(link.SendArpRequest());
        EchoProbe probe;
        probe.address = Address(kServer);
        probe.id = 0x0101;
        probe.seq = 0x0202;
        EXPECT_TRUE(link.SendFramedEcho(probe));
        neighbour = link.Neighbour();
    });
    ASSERT_TRUE(arranged);
    EXPECT_EQ(neighbour, NeighbourNone);
    bool arp = false, echo = false;
    unsigned char frame[256];
    for (int i = 0; i < 50 && !(arp && echo); ++i) {
        pollfd watch{tap, POLLIN, 0};
        if (poll(&watch, 1, 20) <= 0) continue;
        const ssize_t got = recv(tap, frame, sizeof frame, 0);
        if (got < 42 || std::memcmp(frame + 6, kClientMac, 6) != 0) continue;
        const uint32_t client = Address(kClient), server = Address(kServer);
        if (frame[12] == 0x08 && frame[13] == 0x06) {
            arp = std::memcmp(frame, kBroadcastMac, 6) == 0 && frame[21] == 1 &&
                  std::memcmp(frame + 28, &client, 4) == 0 && std::memcmp(frame + 38, &server, 4) == 0;
        } else if (frame[12] == 0x08 && frame[13] == 0x00) {
            const unsigned char* ip = frame + 14;
            echo = std::memcmp(frame, kWokenMac, 6) == 0 && ip[9] == 1 && ip[20] == 8 &&
                   InternetChecksum(ip, 20) == 0 && std::memcmp(ip + 12, &client, 4) == 0 &&
                   std::memcmp(ip + 16, &server, 4) == 0 && ip[24] == 0x01 && ip[26] == 0x02 &&
                   InternetChecksum(ip + 20, static_cast<size_t>(got) - 34) == 0;
        }
    }
    close(tap);
    EXPECT_TRUE(arp) << "no ARP request for the server from this machine's address";
    EXPECT_TRUE(echo) << "no well-formed echo in a frame to the woken MAC";
}

}  // namespace
