// What the socket keeper lets through, checked on hand-made bytes: only the
// magic packets the program builds go out, listen mode gets every frame its
// reader shows and no other, and only answers to the keeper's own echoes
// come back.
#include "probes/socket_keeper.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "probes/magic_listener.h"
#include "probes/magic_packet.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Gives 6 sync bytes and 16 copies of one MAC, 6 + 16 * 6 = 102 bytes, then the password filler.
// Magic(6) is therefore 108 bytes long.
Bytes Magic(size_t passwordBytes = 0) {
    Bytes p(6, 0xFF);
    for (int k = 0; k < 16; ++k) p.insert(p.end(), {0x02, 0x5E, 0x10, 0x00, 0x00, 0x02});
    p.insert(p.end(), passwordBytes, 0xA5);
    return p;
}

TEST(KeeperChecks, SendsOnlyTheMagicPacketsTheProgramBuilds) {
    // Every form the program sends passes.
    for (const char* password : {"", "01:02:03:04", "01:02:03:04:05:06"}) {
        SCOPED_TRACE(password);
        QByteArray bytes;
        // The empty password skips the parser and leaves bytes empty, which is how the form
        // without a password is built.
        if (*password != '\0') {
            ASSERT_EQ(ParseWakePassword(QString::fromLatin1(password), &bytes), 1);
        }
        unsigned char packet[kWakePacketMostBytes];
        const int length = BuildWakePacket(ParseMac(QStringLiteral("02:5E:10:00:00:02")), bytes, packet);
        // Asserted before the cast below, which would turn a negative length into a huge size.
        ASSERT_GT(length, 0);
        EXPECT_TRUE(IsMagicPacket(packet, static_cast<size_t>(length)));
    }
    Bytes sync = Magic();
    sync[5] = 0xFE;
    Bytes copy = Magic();
    // Index 6 + 6 * 9 + 3 = 63 is the fourth byte of the tenth copy, turned from 0x00 to 0x01. A
    // check that compared only the first few copies would miss it.
    copy[6 + 6 * 9 + 3] ^= 1;
    Bytes shortened = Magic();
    shortened.pop_back();
    Bytes datagram = Magic();
    // The keeper's check wants the sync stream at byte 0, unlike listen mode below, which also
    // finds a packet further into the payload.
    datagram.insert(datagram.begin(), 8, 0);  // a UDP header of the asker's
    struct Case {
        const char* name;
        Bytes packet;
    };
    // Each entry breaks one rule and leaves the rest intact. Five password bytes make 107, between
    // the 4 and 6 byte passwords sent above, so a mere range check on the length would let that
    // one through.
    const Case refused[] = {
        {"a broken sync stream", sync},
        {"one copy of the MAC differs", copy},
        {"five bytes of password", Magic(5)},
        {"eight bytes after the copies", Magic(8)},
        {"one byte short", shortened},
        {"a header of its own before it", datagram},
        {"nothing", Bytes()},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // The empty case may hand over a null pointer with size 0, as data() of an empty vector
        // can be null.
        EXPECT_FALSE(IsMagicPacket(c.packet.data(), c.packet.size()));
    }
}

// The header is 14 bytes, or 18 with the VLAN tag, which sits between the source MAC and the type.
// The type goes out high byte first.
Bytes Ethernet(uint16_t type, bool vlan = false) {
    Bytes f = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x5E, 0x10, 0x00, 0x00, 0x01};
    if (vlan) f.insert(f.end(), {0x81, 0x00, 0x00, 0x05});
    f.insert(f.end(), {static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type)});
    return f;
}

// IPv4 with `protocol` and a UDP-sized header before `payload`; `total` (unless
// 0) is what the IPv4 header claims.
Bytes Ipv4Frame(unsigned char protocol, const Bytes& payload, uint16_t fragment = 0, size_t total = 0,
                bool vlan = false) {
    Bytes f = Ethernet(0x0800, vlan);
    // 20 bytes of IPv4 header and 8 of UDP: a plain Magic() payload gives 28 + 102 = 130.
    if (total == 0) total = 28 + payload.size();
    // 0x45 is version 4 with a header of five 32-bit words. The header checksum stays 0, so the
    // frames expected to pass also show that neither reader insists on a right one.
    f.insert(f.end(), {0x45, 0, static_cast<unsigned char>(total >> 8), static_cast<unsigned char>(total), 0, 0,
                       static_cast<unsigned char>(fragment >> 8), static_cast<unsigned char>(fragment), 64, protocol,
                       0, 0, 198, 51, 100, 1, 198, 51, 100, 2});
    // Follows the payload and not `total`, so in the cut case the UDP header still says 110 while
    // the IPv4 header says 88.
    const size_t udp = 8 + payload.size();
    f.insert(f.end(), {0x80, 0x00, 0x00, 0x09, static_cast<unsigned char>(udp >> 8), static_cast<unsigned char>(udp),
                       0, 0});
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// The keeper drops before listen mode's reader sees: the two must agree on
// every frame, or a packet listen mode would show never reaches it.
TEST(KeeperChecks, ListenFramesAreThoseTheListenerShows) {
    Bytes etherWake = Ethernet(0x0842);
    const Bytes magic = Magic(6);
    etherWake.insert(etherWake.end(), magic.begin(), magic.end());
    Bytes offset = {0x00, 0x11};
    offset.insert(offset.end(), magic.begin(), magic.end());
    // The ARP and IPv6 frames carry a whole magic packet right after the Ethernet header, so
    // nothing but the EtherType can get them refused.
    Bytes arp = Ethernet(0x0806);
    arp.insert(arp.end(), magic.begin(), magic.end());
    Bytes noCopies(6, 0xFF);
    noCopies.resize(120, 0x11);
    // Without this byte the 114 bytes of 0x11 would read as 19 copies of the MAC
    // 11:11:11:11:11:11, a valid magic packet. With it the first copy differs from the second.
    noCopies[7] = 0x12;
    Bytes ipv6 = Ethernet(0x86DD);
    ipv6.insert(ipv6.end(), magic.begin(), magic.end());
    struct Case {
        const char* name;
        Bytes frame;
        bool passes;
    };
    // The cut case claims 28 + 60 bytes, which leaves 60 of the packet's 102; the rest is in the
    // frame but outside the datagram. Fragment 0x0010 is an offset of 16 units of 8 bytes, 128, so
    // what follows its IPv4 header is no UDP header.
    const Case cases[] = {
        {"EtherType 0x0842", etherWake, true},
        {"UDP", Ipv4Frame(17, Magic()), true},
        {"UDP behind a VLAN tag", Ipv4Frame(17, Magic(), 0, 0, true), true},
        {"UDP, the packet after bytes of its own", Ipv4Frame(17, offset), true},
        {"UDP, the packet cut by the IPv4 length", Ipv4Frame(17, Magic(), 0, 28 + 60), false},
        {"a later fragment", Ipv4Frame(17, Magic(), 0x0010), false},
        {"TCP", Ipv4Frame(6, Magic()), false},
        {"UDP without a magic packet", Ipv4Frame(17, noCopies), false},
        {"ARP", arp, false},
        {"IPv6", ipv6, false},
        {"a runt", Bytes(10, 0xFF), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MagicSighting sighting;
        EXPECT_EQ(FrameCarriesMagic(c.frame.data(), c.frame.size()), c.passes);
        EXPECT_EQ(ReadMagicFrame(c.frame.data(), c.frame.size(), &sighting), c.passes);
    }
}

// The result is in network byte order, so its four bytes can be copied into a packet as they lie
// in memory.
uint32_t Address(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// IPv4 (no options) from `source` with an ICMP message of `type`, `id`, `seq`
// and, for an error report, the quoted IPv4 header to `quotedTo` with the
// quoted message's type, id and seq.
Bytes Icmp(const char* source, uint8_t type, uint16_t id, uint16_t seq, const char* quotedTo = nullptr,
           uint8_t quotedProtocol = 1, uint8_t quotedType = 8, size_t quotedBytes = 8) {
    // Total length and checksum stay 0. The replies that pass thus show that the check goes by the
    // size it is given, not by the length in the header.
    Bytes p = {0x45, 0, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0};
    const uint32_t s = Address(source), d = Address("198.51.100.1");
    p.insert(p.end(), reinterpret_cast<const unsigned char*>(&s), reinterpret_cast<const unsigned char*>(&s) + 4);
    p.insert(p.end(), reinterpret_cast<const unsigned char*>(&d), reinterpret_cast<const unsigned char*>(&d) + 4);
    if (quotedTo == nullptr) {
        p.insert(p.end(), {type, 0, 0, 0, static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id),
                           static_cast<unsigned char>(seq >> 8), static_cast<unsigned char>(seq)});
        p.insert(p.end(), 8, 0x5A);
        return p;
    }
    p.insert(p.end(), {type, 0, 0, 0, 0, 0, 0, 0});
    p.insert(p.end(), {0x45, 0, 0, 36, 0, 0, 0x40, 0, 1, quotedProtocol, 0, 0});
    const uint32_t q = Address(quotedTo);
    p.insert(p.end(), reinterpret_cast<const unsigned char*>(&d), reinterpret_cast<const unsigned char*>(&d) + 4);
    p.insert(p.end(), reinterpret_cast<const unsigned char*>(&q), reinterpret_cast<const unsigned char*>(&q) + 4);
    const Bytes echo = {quotedType, 0, 0, 0, static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id),
                        static_cast<unsigned char>(seq >> 8), static_cast<unsigned char>(seq)};
    // quotedBytes must not exceed 8, the size of echo. With 4, only type, code and checksum
    // remain, and the id and seq are gone.
    p.insert(p.end(), echo.begin(), echo.begin() + static_cast<long>(quotedBytes));
    return p;
}

TEST(KeeperChecks, OnlyAnswersToItsOwnEchoesComeBack) {
    // Both echoes share an identifier, so address and sequence must match within one record: a
    // reply from .2 with sequence 8 fits half of each and is refused.
    const KeeperEchoRecord sent[] = {{Address("198.51.100.2"), 0x1234, 7}, {Address("198.51.100.9"), 0x1234, 8}};
    struct Case {
        const char* name;
        Bytes packet;
        bool passes;
    };
    // The error reports come from .254, which was never pinged; what counts is the quoted
    // destination. The redirect carries a fitting quote too, so its type alone gets it refused.
    const Case cases[] = {
        {"the reply", Icmp("198.51.100.2", 0, 0x1234, 7), true},
        {"the second echo's reply", Icmp("198.51.100.9", 0, 0x1234, 8), true},
        {"a reply from another host", Icmp("198.51.100.3", 0, 0x1234, 7), false},
        {"a reply with the other echo's sequence", Icmp("198.51.100.2", 0, 0x1234, 8), false},
        {"a reply with another identifier", Icmp("198.51.100.2", 0, 0x4321, 7), false},
        {"an echo request to this machine", Icmp("198.51.100.2", 8, 0x1234, 7), false},
        {"a timestamp reply", Icmp("198.51.100.2", 14, 0x1234, 7), false},
        {"a router's unreachable quoting the echo", Icmp("198.51.100.254", 3, 0x1234, 7, "198.51.100.2"), true},
        {"time exceeded quoting the echo", Icmp("198.51.100.254", 11, 0x1234, 7, "198.51.100.2"), true},
        {"unreachable quoting an echo to another host", Icmp("198.51.100.254", 3, 0x1234, 7, "198.51.100.3"), false},
        {"unreachable quoting a UDP datagram", Icmp("198.51.100.254", 3, 0x1234, 7, "198.51.100.2", 17), false},
        {"unreachable quoting a reply", Icmp("198.51.100.254", 3, 0x1234, 7, "198.51.100.2", 1, 0), false},
        {"a redirect quoting the echo", Icmp("198.51.100.254", 5, 0x1234, 7, "198.51.100.2"), false},
        {"unreachable with the quote cut short", Icmp("198.51.100.254", 3, 0x1234, 7, "198.51.100.2", 1, 8, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswersAnEcho(c.packet.data(), c.packet.size(), sent, 2), c.passes);
        // Nothing passes a keeper that sent nothing.
        EXPECT_FALSE(AnswersAnEcho(c.packet.data(), c.packet.size(), sent, 0));
    }
    // A header that claims more than there is.
    Bytes reply = Icmp("198.51.100.2", 0, 0x1234, 7);
    // A header length of 15 words is 60 bytes, while the whole reply has 36, so the ICMP message
    // would start past the end.
    reply[0] = 0x4F;
    EXPECT_FALSE(AnswersAnEcho(reply.data(), reply.size(), sent, 2));
}

}  // namespace
