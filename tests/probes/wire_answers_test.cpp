// Answers of the kernel read back from bytes: route and neighbour answers of
// rtnetlink.
// Each input lies in a buffer of exactly its size, so a read past it is a
// heap overflow that AddressSanitizer reports. The cut-short messages at the
// end of each table are inputs that fuzzing found reading past their end.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/socket.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "probes/link_watch.h"
#include "probes/route_lookup.h"

namespace {

using Bytes = std::vector<unsigned char>;

// "10 00 00 00 ..." as bytes; spaces are for the reader.
Bytes Hex(const char* text) {
    Bytes out;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == ' ') continue;
        value = value * 16 + static_cast<unsigned>(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
        if (++digits == 2) {
            out.push_back(static_cast<unsigned char>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

// A copy in a heap block of exactly its size: a vector may hold more room,
// where a read past the end would go unreported.
std::unique_ptr<unsigned char[]> Exact(const Bytes& bytes) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

template <typename T>
void Put(Bytes& out, const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// An rtattr (length, type, payload padded to 4 bytes).
Bytes Attribute(uint16_t type, uint32_t value) {
    Bytes out;
    Put(out, rtattr{static_cast<unsigned short>(RTA_LENGTH(4)), type});
    Put(out, value);
    return out;
}

// A netlink message: header, body, its length filled in.
Bytes Message(uint16_t type, uint32_t seq, const Bytes& body) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<uint32_t>(NLMSG_HDRLEN + body.size());
    header.nlmsg_type = type;
    header.nlmsg_seq = seq;
    Bytes out;
    Put(out, header);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first `length` bytes, the header's length saying so.
Bytes Cut(Bytes bytes, uint32_t length) {
    bytes.resize(length);
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

// The same bytes, the header claiming `length`.
Bytes Claiming(Bytes bytes, uint32_t length) {
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

Bytes ErrorMessage(uint32_t seq, int error) {
    nlmsgerr body{};
    body.error = error;
    Bytes bytes;
    Put(bytes, body);
    return Message(NLMSG_ERROR, seq, bytes);
}

uint32_t Address(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    const unsigned char bytes[4] = {a, b, c, d};
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

std::string Dotted(uint32_t address) {
    unsigned char b[4];
    std::memcpy(b, &address, 4);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

// RTM_NEWROUTE as the kernel answers a lookup of 198.51.100.7.
Bytes RouteMessage(uint32_t seq, unsigned char type, uint32_t gateway) {
    rtmsg route{};
    route.rtm_family = AF_INET;
    route.rtm_dst_len = 32;
    route.rtm_table = RT_TABLE_MAIN;
    route.rtm_type = type;
    route.rtm_flags = RTM_F_CLONED;
    Bytes body;
    Put(body, route);
    body = Joined(body, Attribute(RTA_TABLE, RT_TABLE_MAIN));
    body = Joined(body, Attribute(RTA_DST, Address(198, 51, 100, 7)));
    body = Joined(body, Attribute(RTA_OIF, 3));
    body = Joined(body, Attribute(RTA_PREFSRC, Address(198, 51, 100, 1)));
    if (gateway != 0) body = Joined(body, Attribute(RTA_GATEWAY, gateway));
    return Message(RTM_NEWROUTE, seq, body);
}

// A seed of the fuzz targets: an answer recorded from a real kernel by
// fuzz/record_corpus.py (the server 198.51.100.7 on veth zf0, index 2; this
// machine 198.51.100.1; 198.51.100.128/25 through the server).
Bytes Recorded(const std::string& name) {
    Bytes bytes;
    FILE* file = std::fopen((std::string(ZF_SOURCE_DIR) + "/fuzz/corpus/" + name + ".bin").c_str(), "rb");
    if (file == nullptr) return bytes;
    unsigned char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

std::string ReadRoute(const Bytes& bytes, uint32_t seq) {
    bool answered = true;
    const RouteAnswer route = ParseRouteAnswer(Exact(bytes).get(), bytes.size(), seq, &answered);
    if (!answered) return "not answered";
    if (route.found == 0) return "no route";
    return "type " + std::to_string(route.type) + " via interface " + std::to_string(route.interfaceIndex) +
           " gateway " + Dotted(route.gateway) + " source " + Dotted(route.source);
}

TEST(RouteAnswer, ReadsTheRouteOfItsOwnRequestOnly) {
    const Bytes onLink = RouteMessage(7, RTN_UNICAST, 0);
    const Bytes late = RouteMessage(6, RTN_UNICAST, Address(198, 51, 100, 254));
    const Bytes noRoute = ErrorMessage(7, -ENETUNREACH);
    const char* kOnLink = "type 1 via interface 3 gateway 0.0.0.0 source 198.51.100.1";
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t seq;
        const char* facts;
    } cases[] = {
        {"recorded: on the link", Recorded("route_answer/on_link"), 1,
         "type 1 via interface 2 gateway 0.0.0.0 source 198.51.100.1"},
        {"recorded: this machine's own", Recorded("route_answer/local"), 2,
         "type 2 via interface 1 gateway 0.0.0.0 source 198.51.100.1"},
        {"recorded: through the server", Recorded("route_answer/through_gateway"), 3,
         "type 1 via interface 2 gateway 198.51.100.7 source 198.51.100.1"},
        {"recorded: the link's broadcast", Recorded("route_answer/broadcast"), 4,
         "type 3 via interface 2 gateway 0.0.0.0 source 198.51.100.1"},
        {"recorded: an unreachable route", Recorded("route_answer/unreachable"), 5, "no route"},
        {"recorded: no route at all", Recorded("route_answer/no_route"), 6, "no route"},
        {"recorded, asked by another request", Recorded("route_answer/on_link"), 2, "not answered"},
        {"on the link", onLink, 7, kOnLink},
        {"through a gateway", RouteMessage(7, RTN_UNICAST, Address(198, 51, 100, 254)), 7,
         "type 1 via interface 3 gateway 198.51.100.254 source 198.51.100.1"},
        {"a local address", RouteMessage(7, RTN_LOCAL, 0), 7,
         "type 2 via interface 3 gateway 0.0.0.0 source 198.51.100.1"},
        {"a late answer, then ours", Joined(late, onLink), 7, kOnLink},
        {"only a late answer", late, 7, "not answered"},
        {"the kernel's error: no route", noRoute, 7, "no route"},
        {"nothing", Bytes(), 7, "not answered"},
        {"a header cut short", Bytes(onLink.begin(), onLink.begin() + 15), 7, "not answered"},
        {"a message longer than the datagram", Bytes(onLink.begin(), onLink.end() - 4), 7, "not answered"},
        // A length of 2^31 or more is negative to libmnl's own check.
        {"a length of 2^31 and more", Claiming(onLink, 0xFF000E80), 7, "not answered"},
        // Found by fuzzing: a route message with no room for its rtmsg ...
        {"no rtmsg", Hex("10000000 1800 1840 2e00a000 02b20027"), 0x00a0002e, "no route"},
        // ... and RTA_OIF, RTA_GATEWAY, RTA_PREFSRC with less than 4 bytes.
        {"RTA_OIF of no bytes",
         Hex("21000000 1800 0000 02200000 fe00002c  1d000060 60000000 04000008  0400 0400  00  01"), 0x2002,
         "type 0 via interface 0 gateway 0.0.0.0 source 0.0.0.0"},
        {"RTA_GATEWAY of one byte",
         Hex("21000000 1800 0000 00000000 000b2000  00611000 fb08bf94 20008507  0500 0500 10"), 0,
         "type 148 via interface 0 gateway 0.0.0.0 source 0.0.0.0"},
        {"RTA_PREFSRC of one byte",
         Hex("22000000 1800 fcff faffffff 852a0020  00fcf7b5 fa000200 00000800  0500 0700 0000 01"), 0xfffffffa,
         "type 0 via interface 0 gateway 0.0.0.0 source 0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadRoute(c.bytes, c.seq), c.facts);
    }
}

Bytes NeighbourMessage(uint32_t seq, uint16_t state) {
    ndmsg neighbour{};
    neighbour.ndm_family = AF_INET;
    neighbour.ndm_ifindex = 3;
    neighbour.ndm_state = state;
    Bytes body;
    Put(body, neighbour);
    body = Joined(body, Attribute(NDA_DST, Address(198, 51, 100, 7)));
    return Message(RTM_NEWNEIGH, seq, body);
}

std::string ReadNeighbour(const Bytes& bytes, uint32_t seq) {
    bool answered = true;
    const NeighbourKind kind = ParseNeighbourAnswer(Exact(bytes).get(), bytes.size(), seq, &answered);
    if (!answered) return "not answered";
    const char* names[] = {"unknown", "none", "resolving", "known"};
    return names[kind];
}

TEST(NeighbourAnswer, TellsWhetherEchoesWaitForTheEntry) {
    const Bytes noEntry = ErrorMessage(4, -ENOENT);
    const Bytes reachable = NeighbourMessage(4, NUD_REACHABLE);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* kind;
    } cases[] = {
        {"no entry", noEntry, "none"},
        {"another error", ErrorMessage(4, -EPERM), "unknown"},
        {"reachable", reachable, "known"},
        {"stale", NeighbourMessage(4, NUD_STALE), "known"},
        {"permanent", NeighbourMessage(4, NUD_PERMANENT), "known"},
        {"asking", NeighbourMessage(4, NUD_INCOMPLETE), "resolving"},
        {"failed", NeighbourMessage(4, NUD_FAILED), "none"},
        {"a late answer", NeighbourMessage(3, NUD_REACHABLE), "not answered"},
        {"another message", Message(RTM_NEWROUTE, 4, Bytes(12, 0)), "unknown"},
        {"nothing", Bytes(), "unknown"},
        {"a message longer than the datagram", Bytes(reachable.begin(), reachable.end() - 1), "unknown"},
        {"a length of 2^31 and more", Claiming(noEntry, 0x80000000), "unknown"},
        // Messages too short for what their type holds: the first and the
        // last were once read past the end of the datagram.
        {"an error message without its error", Cut(noEntry, 16), "unknown"},
        {"an error of 4 bytes", Cut(noEntry, 20), "unknown"},
        {"a neighbour message without its ndmsg", Message(RTM_NEWNEIGH, 4, Bytes(2, 0)), "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadNeighbour(c.bytes, 4), c.kind);
    }
    // Recorded, each with the sequence number it was asked with.
    EXPECT_EQ(ReadNeighbour(Recorded("neighbour_answer/no_entry"), 1), "none");
    EXPECT_EQ(ReadNeighbour(Recorded("neighbour_answer/permanent"), 2), "known");
    EXPECT_EQ(ReadNeighbour(Recorded("neighbour_answer/resolving"), 3), "resolving");
    EXPECT_EQ(ReadNeighbour(Recorded("neighbour_answer/reachable"), 4), "known");
}

}  // namespace
