// The default run's one echo with the link watched: while this machine's
// neighbour entry for the server holds no MAC, the echo goes in a frame of its
// own to the woken MAC, past the kernel's entry (which stays as it was); with a
// MAC in the entry the kernel takes it. The server answers ICMP but no ARP, as
// a host whose card has not yet come round to ARP: only an echo framed to it
// can be answered, one given to the kernel waits in the entry.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "probes/ping_worker.h"
#include "probes/privileged_sockets.h"
#include "tests/support/netns.h"
#include "tests/support/wire_tap.h"

namespace {

const unsigned char kClientMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const unsigned char kWokenMac[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x02};
const unsigned char kOtherMac[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x99};
const char* kServer = "198.51.100.2";

// The kernel's entry for the server before the echo.
enum class Entry {
    None,        // flushed
    Incomplete,  // the kernel asks for it (a datagram of ours waits)
    OtherMac,    // REACHABLE, with a MAC nobody on the link has
};

struct Case {
    const char* name;
    Entry entry;
    bool wokenMac;             // the request names the woken MAC
    const unsigned char* to;   // where the echo is seen going, nullptr: nowhere
    bool answered;
};

struct Seen {
    int echoes = 0;               // echo requests of ours on the server's side
    bool ourPayload = true;       // each with 8 data bytes, a number below 2^20
    bool toExpectedMac = true;
};

Seen EchoesOnTheWire(const std::vector<Frame>& frames, const unsigned char* to) {
    Seen seen;
    for (const Frame& frame : frames) {
        size_t length = 0;
        const unsigned char* ip = IpPacketOf(frame, &length);
        if (ip == nullptr || ip[9] != 1 || std::memcmp(frame.data() + 6, kClientMac, 6) != 0) continue;
        const size_t header = static_cast<size_t>(ip[0] & 0x0F) * 4;
        if (length < header + 8 || ip[header] != 8) continue;
        ++seen.echoes;
        const size_t data = (static_cast<size_t>(ip[2] << 8 | ip[3])) - header - 8;
        const unsigned char* payload = ip + header + 8;
        seen.ourPayload = seen.ourPayload && data == 8 && length >= header + 16 && (payload[2] & 0xF0) == 0 &&
                          std::all_of(payload + 3, payload + 8, [](unsigned char b) { return b == 0; });
        seen.toExpectedMac = seen.toExpectedMac && to != nullptr && std::memcmp(frame.data(), to, 6) == 0;
    }
    return seen;
}

// The entry is as the kernel keeps it: none stays none, one still asked for
// holds no MAC, and a MAC stays that MAC.
bool StillTheKernels(Entry entry, const std::string& now) {
    if (entry == Entry::None) return now.empty();
    if (entry == Entry::Incomplete) return now.find("lladdr") == std::string::npos;
    return now.find("lladdr 02:5e:10:00:00:99") != std::string::npos;
}

class FramedEchoOnTheWire : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!RunsAsRoot()) GTEST_SKIP() << "network namespace tests need root; run the suite as root";
        client_ = lab_.Add("c");
        server_ = lab_.Add("s");
        ASSERT_FALSE(client_.empty() || server_.empty());
        ASSERT_TRUE(NetnsLab::JoinPair(client_, server_, "zfe"));
        // Silent to ARP, and it knows us, so it answers without asking.
        ASSERT_TRUE(NetnsLab::Exec(server_, "sysctl -qw net.ipv4.conf.all.arp_ignore=8 net.ipv4.conf.zfe1.arp_ignore=8"));
        ASSERT_TRUE(NetnsLab::Ip(server_, "neigh replace 198.51.100.1 lladdr 02:00:00:00:00:01 dev zfe1 nud permanent"));
        // With ping sockets allowed the first phase opens no raw ICMP socket:
        // the echo's line is a ping socket of the worker's own.
        const std::string range = PingSockets() ? "0 2147483647" : "1 0";
        ASSERT_TRUE(NetnsLab::Exec(client_, "sysctl -qw net.ipv4.ping_group_range='" + range + "'"));
    }

    static bool PingSockets() { return GetParam(); }

    std::string EntryText() const { return RunOutput("ip -n " + client_ + " neigh show " + kServer + " dev zfe0"); }

    // Puts the kernel's entry in the case's state; false when it did not take.
    bool MakeEntry(Entry entry) {
        if (!NetnsLab::Ip(client_, "neigh flush dev zfe0")) return false;
        if (entry == Entry::OtherMac)
            return NetnsLab::Ip(client_, std::string("neigh replace ") + kServer +
                                             " lladdr 02:5e:10:00:00:99 dev zfe0 nud reachable");
        if (entry == Entry::Incomplete) {
            // On the calling thread, which is in the client's namespace.
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(9);
            inet_pton(AF_INET, kServer, &to.sin_addr);
            const bool sent = sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == 1;
            close(fd);
            return sent && EntryText().find("INCOMPLETE") != std::string::npos;
        }
        return EntryText().empty();
    }

    NetnsLab lab_;
    std::string client_, server_;
};

TEST_P(FramedEchoOnTheWire, WithoutAMacInTheKernelsEntryTheEchoGoesFramedToTheWokenMac) {
    const Case cases[] = {
        {"no entry", Entry::None, true, kWokenMac, true},
        {"the kernel still asking", Entry::Incomplete, true, kWokenMac, true},
        // Without the woken MAC the kernel holds the echo until the entry fails.
        {"the kernel still asking, no woken MAC", Entry::Incomplete, false, nullptr, false},
        {"a MAC in the entry", Entry::OtherMac, true, kOtherMac, false},
    };
    // Opened while this thread still holds CAP_NET_RAW.
    WireTap tap(server_, "zfe1");
    ASSERT_TRUE(tap.ok());
    bool arranged = false;
    std::thread program([&] {
        NetnsEnter inside(client_);
        if (!inside.ok()) return;
        const PrivilegedStart start = OpenPrivilegedSocketsThenDrop(false, true);
        arranged = start.dropped && (SharedRawIcmp() == nullptr) == PingSockets();
        for (const Case& c : cases) {
            if (!arranged) break;
            SCOPED_TRACE(c.name);
            tap.Collect(1, 256);  // what the case before left
            if (!MakeEntry(c.entry)) {
                ADD_FAILURE() << "the entry could not be made: " << EntryText();
                continue;
            }
            PingRequest request;
            request.address = ParseIpAddress(QString::fromLatin1(kServer));
            request.timeoutMs = 400;
            if (c.wokenMac) request.mac = MacFromBytes(kWokenMac);
            PingWorker(&request);
            const Seen seen = EchoesOnTheWire(tap.Collect(50, 64), c.to);
            EXPECT_EQ(seen.echoes, c.to != nullptr ? 1 : 0);
            EXPECT_TRUE(seen.ourPayload);
            EXPECT_TRUE(seen.toExpectedMac);
            const int32_t result = request.result.load();
            if (c.answered) {
                EXPECT_GT(result, 0);
                EXPECT_EQ(UnpackMac(request.replyMac.load()), MacFromBytes(kWokenMac));
            } else {
                EXPECT_EQ(result, -2);
            }
            const std::string after = EntryText();
            EXPECT_TRUE(StillTheKernels(c.entry, after)) << after;
        }
        ClosePrivilegedSockets();
    });
    program.join();
    ASSERT_TRUE(arranged) << "the first phase with the link socket could not be set up";
}

INSTANTIATE_TEST_SUITE_P(Lines, FramedEchoOnTheWire, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "PingSocket" : "SharedRaw";
                         });

}  // namespace
