/*
 * Builds IP and ICMP packets byte by byte and checks how the echo code writes a request and judges
 * what comes back. MakeProbe gives the request that the judging tests compare against; Echo,
 * IpHeader and Joined assemble replies to it, and ErrorReport wraps a quoted request in a router's
 * message. JudgeRawPacket takes a packet with its IP header, JudgeIcmpMessage the bare ICMP part
 * with the source given apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "probes/address.h"
#include "probes/echo_packet.h"

namespace {

using Bytes = std::vector<unsigned char>;

EchoProbe MakeProbe() {
    EchoProbe probe;
    probe.address = PackIPv4(QStringLiteral("198.51.100.2"));
    // The two bytes of the id differ, as do those of seq, so a swapped byte order would show.
    probe.id = 0x1234;
    probe.seq = 0xBEEF;
    PayloadFromNumber(0xABCDE, probe.payload);
    return probe;
}

// A header without options: 0x45 is version 4 and a length of five 32-bit words, and protocol 1 is
// ICMP. The total length is big-endian, so 16 inner bytes give 36, stored as 0 and 36. The
// addresses come from PackIPv4 already in wire order and are copied as they are.
Bytes IpHeader(uint32_t source, uint32_t destination, size_t innerLength) {
    Bytes ip(20, 0);
    ip[0] = 0x45;
    size_t total = 20 + innerLength;
    ip[2] = static_cast<unsigned char>(total >> 8);
    ip[3] = static_cast<unsigned char>(total & 0xFF);
    ip[8] = 64;
    ip[9] = 1;
    std::memcpy(&ip[12], &source, 4);
    std::memcpy(&ip[16], &destination, 4);
    return ip;
}

// An echo message of `type` carrying id, seq and payload.
Bytes Echo(unsigned char type, uint16_t id, uint16_t seq, const unsigned char* payload) {
    // Bytes 2 and 3, the checksum, stay zero: the verdicts tested below do not depend on it.
    Bytes icmp(8 + kEchoPayloadBytes, 0);
    icmp[0] = type;
    icmp[4] = static_cast<unsigned char>(id >> 8);
    icmp[5] = static_cast<unsigned char>(id);
    icmp[6] = static_cast<unsigned char>(seq >> 8);
    icmp[7] = static_cast<unsigned char>(seq);
    std::copy(payload, payload + kEchoPayloadBytes, icmp.begin() + 8);
    return icmp;
}

Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An error report from `router` quoting an echo request to `target`.
Bytes ErrorReport(unsigned char type, uint32_t router, uint32_t local, uint32_t target, uint16_t id,
                  uint16_t seq, const unsigned char* payload) {
    Bytes quotedEcho = Echo(8, id, seq, payload);
    quotedEcho.resize(8);  // routers quote at least the first 8 bytes
    // The quoted header runs from local to target, the outer one from router to local. The cut to
    // 8 bytes drops the payload, so a report can be matched by target, id and seq alone.
    Bytes quoted = Joined(IpHeader(local, target, quotedEcho.size()), quotedEcho);
    Bytes icmp = Joined(Bytes{type, 1, 0, 0, 0, 0, 0, 0}, quoted);
    return Joined(IpHeader(router, local, icmp.size()), icmp);
}

TEST(PayloadFromNumber, IsLittleEndianWithTheHighBytesZero) {
    unsigned char payload[kEchoPayloadBytes];
    PayloadFromNumber(0xFFFFF, payload);
    const unsigned char expected[kEchoPayloadBytes] = {0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(payload, expected, sizeof payload), 0);
}

TEST(BuildEchoRequest, CarriesIdSeqPayloadAndAValidChecksum) {
    EchoProbe probe = MakeProbe();
    unsigned char packet[kEchoRequestBytes];
    BuildEchoRequest(probe, packet);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[4] << 8 | packet[5], 0x1234);
    EXPECT_EQ(packet[6] << 8 | packet[7], 0xBEEF);
    EXPECT_EQ(std::memcmp(packet + 8, probe.payload, kEchoPayloadBytes), 0);
    // Summing a packet together with its own correct checksum gives zero, so the field is checked
    // without working it out again.
    EXPECT_EQ(InternetChecksum(packet, sizeof packet), 0);
}

TEST(JudgeRawPacket, SortsWhatARawSocketSees) {
    const EchoProbe probe = MakeProbe();
    const uint32_t local = PackIPv4(QStringLiteral("198.51.100.1"));
    const uint32_t other = PackIPv4(QStringLiteral("198.51.100.9"));
    const uint32_t router = PackIPv4(QStringLiteral("198.51.100.254"));
    unsigned char otherPayload[kEchoPayloadBytes];
    PayloadFromNumber(0x12345, otherPayload);
    const Bytes reply = Echo(0, probe.id, probe.seq, probe.payload);

    struct Case {
        const char* what;
        Bytes packet;
        EchoVerdict verdict;
    };
    // EchoRejected is for packets about our echo that are no right answer: wrong data, or an error
    // report quoting it. A reply with another source, id or sequence is unrelated, as is a report
    // about another target. The inner length 16 is 8 header bytes plus 8 of payload; the cut
    // packet has 4 ICMP bytes, too few to reach the id.
    const Case cases[] = {
        {"our reply", Joined(IpHeader(probe.address, local, reply.size()), reply), EchoAnswered},
        {"our echo back with other data",
         Joined(IpHeader(probe.address, local, 16), Echo(0, probe.id, probe.seq, otherPayload)),
         EchoRejected},
        {"reply from another host", Joined(IpHeader(other, local, reply.size()), reply), EchoUnrelated},
        {"reply to another identifier",
         Joined(IpHeader(probe.address, local, 16), Echo(0, 0x4321, probe.seq, probe.payload)),
         EchoUnrelated},
        {"reply to another sequence",
         Joined(IpHeader(probe.address, local, 16), Echo(0, probe.id, 1, probe.payload)), EchoUnrelated},
        {"our own request seen going out",
         Joined(IpHeader(local, probe.address, 16), Echo(8, probe.id, probe.seq, probe.payload)),
         EchoUnrelated},
        {"unreachable quoting our echo",
         ErrorReport(3, router, local, probe.address, probe.id, probe.seq, probe.payload), EchoRejected},
        {"time exceeded quoting our echo",
         ErrorReport(11, router, local, probe.address, probe.id, probe.seq, probe.payload), EchoRejected},
        {"unreachable quoting another echo",
         ErrorReport(3, router, local, probe.address, 0x4321, probe.seq, probe.payload), EchoUnrelated},
        {"unreachable about another target",
         ErrorReport(3, router, local, other, probe.id, probe.seq, probe.payload), EchoUnrelated},
        {"cut short", Joined(IpHeader(probe.address, local, 4), Bytes(reply.begin(), reply.begin() + 4)),
         EchoUnrelated},
        {"empty", Bytes(), EchoUnrelated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeRawPacket(c.packet.data(), c.packet.size(), probe), c.verdict) << c.what;
}

TEST(JudgeIcmpMessage, NeedsTheSourceAndAllEightBytes) {
    const EchoProbe probe = MakeProbe();
    Bytes reply = Echo(0, probe.id, probe.seq, probe.payload);
    EXPECT_EQ(JudgeIcmpMessage(reply.data(), reply.size(), probe.address, probe), EchoAnswered);
    EXPECT_EQ(JudgeIcmpMessage(reply.data(), reply.size(), 0x01010101, probe), EchoUnrelated);
    // Twelve bytes still hold the id and seq, so the message counts as ours, but with 4 of the 8
    // payload bytes it is rejected.
    EXPECT_EQ(JudgeIcmpMessage(reply.data(), 12, probe.address, probe), EchoRejected);
    reply[15] ^= 0x01;  // the last payload byte differs
    EXPECT_EQ(JudgeIcmpMessage(reply.data(), reply.size(), probe.address, probe), EchoRejected);
}

}  // namespace
