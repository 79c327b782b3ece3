// Frames and datagrams read for listen mode: where the magic packet is, whom
// it is for, and a password's length (its bytes are never kept).
#include "probes/magic_listener.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/qstring_print.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds the bare payload: six 0xFF, then sixteen copies of 02:5E:10:00:00:`last`, 102 bytes
// together. Password bytes count up from 0xA0, so passwordBytes = 4 appends A0 A1 A2 A3 and gives
// 106 bytes; the tests compare the password's length, not its values.
Bytes Magic(unsigned char last, size_t passwordBytes = 0) {
    Bytes p(6, 0xFF);
    for (int k = 0; k < 16; ++k) p.insert(p.end(), {0x02, 0x5E, 0x10, 0x00, 0x00, last});
    for (size_t i = 0; i < passwordBytes; ++i) p.push_back(static_cast<unsigned char>(0xA0 + i));
    return p;
}

Bytes EthernetHeader(uint16_t type, bool vlan = false) {
    Bytes f = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x5E, 0x10, 0x00, 0x00, 0x01};
    // The tag goes between the source MAC and the type, which moves the type from offset 12 to 16
    // and what follows by four bytes. A reader with fixed offsets would miss the tagged case.
    if (vlan) f.insert(f.end(), {0x81, 0x00, 0x00, 0x05});
    f.insert(f.end(), {static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type)});
    return f;
}

// IPv4 (20 bytes, no options) and UDP from 198.51.100.1 to `port`.
Bytes UdpFrame(const Bytes& payload, uint16_t port, uint16_t fragment = 0, bool vlan = false) {
    Bytes f = EthernetHeader(0x0800, vlan);
    // 20 bytes of IP header plus 8 of UDP header: a plain 102-byte packet gives a total of 130 and
    // a UDP length of 110.
    const size_t total = 28 + payload.size();
    // 0x45 is version 4 with five 32-bit words of header. The low 13 bits of `fragment` count
    // units of 8 bytes, so 0x0010 marks data from byte 128 of a datagram, where no UDP header
    // gives a port. The header checksum stays zero, so the found cases also depend on the reader
    // not verifying it.
    f.insert(f.end(), {0x45, 0, static_cast<unsigned char>(total >> 8), static_cast<unsigned char>(total), 0, 0,
                       static_cast<unsigned char>(fragment >> 8), static_cast<unsigned char>(fragment), 64, 17, 0, 0,
                       198, 51, 100, 1, 198, 51, 100, 2});
    const size_t udp = 8 + payload.size();
    f.insert(f.end(), {0x80, 0x00, static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port),
                       static_cast<unsigned char>(udp >> 8), static_cast<unsigned char>(udp), 0, 0});
    f.insert(f.end(), payload.begin(), payload.end());
    f.resize(std::max<size_t>(f.size(), 60), 0);  // padded to the Ethernet minimum
    return f;
}

// There is no IP or UDP layer here, which is why these cases expect port -1 and an empty address.
Bytes EtherWakeFrame(const Bytes& payload) {
    Bytes f = EthernetHeader(0x0842);
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

TEST(MagicFrame, ReadsWhereTheMagicPacketIsAndWhatItHolds) {
    Bytes offset = {0x00, 0x11};  // a sender's own bytes before the sync stream
    const Bytes magic = Magic(0x02);
    offset.insert(offset.end(), magic.begin(), magic.end());
    Bytes broken = Magic(0x02);
    // Byte 96 is the first of the sixteenth copy, so a reader that stops comparing early would
    // still accept this frame.
    broken[6 + 6 * 15] = 0x99;  // the last copy differs
    struct Case {
        const char* name;
        Bytes frame;
        bool found;
        int port;
        const char* address;
        const char* target;
        int passwordBytes;
    };
    const Case cases[] = {
        {"UDP to port 9", UdpFrame(Magic(0x02), 9), true, 9, "198.51.100.1", "02:5E:10:00:00:02", 0},
        {"UDP with a password of 6", UdpFrame(Magic(0x02, 6), 0), true, 0, "198.51.100.1", "02:5E:10:00:00:02", 6},
        {"UDP with a password of 4", UdpFrame(Magic(0x0A, 4), 7), true, 7, "198.51.100.1", "02:5E:10:00:00:0A", 4},
        {"three bytes after it are no password", UdpFrame(Magic(0x02, 3), 9), true, 9, "198.51.100.1",
         "02:5E:10:00:00:02", 0},
        {"magic after other bytes", UdpFrame(offset, 40000), true, 40000, "198.51.100.1", "02:5E:10:00:00:02", 0},
        {"tagged VLAN", UdpFrame(Magic(0x02), 9, 0, true), true, 9, "198.51.100.1", "02:5E:10:00:00:02", 0},
        {"EtherType 0x0842", EtherWakeFrame(Magic(0x03)), true, -1, "", "02:5E:10:00:00:03", 0},
        {"EtherType 0x0842 with a password", EtherWakeFrame(Magic(0x03, 6)), true, -1, "", "02:5E:10:00:00:03", 6},
        {"a copy that differs", UdpFrame(broken, 9), false, 0, "", "", 0},
        {"cut short", UdpFrame(Bytes(magic.begin(), magic.end() - 1), 9), false, 0, "", "", 0},
        {"a later fragment", UdpFrame(Magic(0x02), 9, 0x0010), false, 0, "", "", 0},
        {"ARP", EthernetHeader(0x0806), false, 0, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MagicSighting s;
        // A wrong verdict stops the test here, because the fields below mean something for a found
        // packet and would just add noise after a miss.
        ASSERT_EQ(ReadMagicFrame(c.frame.data(), c.frame.size(), &s), c.found);
        if (!c.found) continue;
        EXPECT_EQ(s.sourceMac, "02:5E:10:00:00:01");
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.sourceAddress, QString::fromLatin1(c.address));
        EXPECT_EQ(s.targetMac, QString::fromLatin1(c.target));
        EXPECT_EQ(s.passwordBytes, c.passwordBytes);
    }
}

}  // namespace
