/*
 * Builds ICMP echo requests and decides whether received bytes concern a given one. A raw packet
 * has its IPv4 header checked and removed, then goes through the same judgement as a bare ICMP
 * message. Replies are matched by sender, id, sequence number and payload; error reports by the
 * request they quote. Nothing is kept between calls.
 */
#include "probes/echo_packet.h"

#include <cstring>

namespace {

constexpr unsigned char kEchoReply = 0;
constexpr unsigned char kEchoRequest = 8;

uint16_t ReadBig16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Copies the bytes as they lie, so the value stays in network byte order, like EchoProbe's
// address, and p needs no alignment.
uint32_t ReadAddress(const unsigned char* p) {
    uint32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Messages that quote the datagram they are about: unreachable, source
// quench, time exceeded, parameter problem.
bool IsErrorReport(unsigned char type) { return type == 3 || type == 4 || type == 11 || type == 12; }

// Does the quoted datagram (IPv4 header, then 8 bytes of ICMP) hold our echo?
bool QuotesOurEcho(const unsigned char* quoted, size_t length, const EchoProbe& probe) {
    if (length < 20 || (quoted[0] >> 4) != 4) return false;
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, so at least 28 must be
    // quoted.
    size_t headerBytes = static_cast<size_t>(quoted[0] & 0x0F) * 4;
    if (headerBytes < 20 || length < headerBytes + 8 || quoted[9] != 1) return false;
    const unsigned char* echo = quoted + headerBytes;
    // Offset 16 is the destination, since the quoted datagram is one we sent.
    return ReadAddress(quoted + 16) == probe.address && echo[0] == kEchoRequest &&
           ReadBig16(echo + 4) == probe.id && ReadBig16(echo + 6) == probe.seq;
}

}  // namespace

void PayloadFromNumber(uint32_t n, unsigned char payload[kEchoPayloadBytes]) {
    // Keeps the low 20 bits: 0x12345 becomes 45 23 01 and five zero bytes, while 1048576 wraps to
    // 0.
    uint64_t value = n & 0xFFFFFu;
    for (int i = 0; i < kEchoPayloadBytes; ++i) payload[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint16_t InternetChecksum(const unsigned char* bytes, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2) sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero.
    if (length % 2 != 0) sum += static_cast<uint32_t>(bytes[length - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

void BuildEchoRequest(const EchoProbe& probe, unsigned char out[kEchoRequestBytes]) {
    std::memset(out, 0, kEchoRequestBytes);
    out[0] = kEchoRequest;
    out[4] = static_cast<unsigned char>(probe.id >> 8);
    out[5] = static_cast<unsigned char>(probe.id & 0xFF);
    out[6] = static_cast<unsigned char>(probe.seq >> 8);
    out[7] = static_cast<unsigned char>(probe.seq & 0xFF);
    std::memcpy(out + 8, probe.payload, kEchoPayloadBytes);
    // The checksum is taken while its own field is still zero from the memset, so it has to come
    // after every other field is filled.
    uint16_t sum = InternetChecksum(out, kEchoRequestBytes);
    out[2] = static_cast<unsigned char>(sum >> 8);
    out[3] = static_cast<unsigned char>(sum & 0xFF);
}

EchoVerdict JudgeIcmpMessage(const unsigned char* icmp, size_t length, uint32_t source,
                             const EchoProbe& probe) {
    // Also keeps length - 8 below from wrapping around.
    if (length < 8) return EchoUnrelated;
    if (icmp[0] == kEchoReply && icmp[1] == 0) {
        if (source != probe.address || ReadBig16(icmp + 4) != probe.id ||
            ReadBig16(icmp + 6) != probe.seq)
            return EchoUnrelated;
        // With address, id and sequence number matching, a short or altered payload is a rejection
        // rather than someone else's packet.
        bool same = length >= 8 + kEchoPayloadBytes &&
                    std::memcmp(icmp + 8, probe.payload, kEchoPayloadBytes) == 0;
        return same ? EchoAnswered : EchoRejected;
    }
    // The sender of an error report is whichever router gave up, so only the
    // quoted echo can tie it to us.
    if (IsErrorReport(icmp[0]) && QuotesOurEcho(icmp + 8, length - 8, probe)) return EchoRejected;
    return EchoUnrelated;
}

EchoVerdict JudgeRawPacket(const unsigned char* packet, size_t length, const EchoProbe& probe) {
    if (length < 20 || (packet[0] >> 4) != 4 || packet[9] != 1) return EchoUnrelated;
    size_t headerBytes = static_cast<size_t>(packet[0] & 0x0F) * 4;
    // The header length comes from the packet itself, so it is checked before it is used as an
    // offset and subtracted from length.
    if (headerBytes < 20 || length < headerBytes) return EchoUnrelated;
    return JudgeIcmpMessage(packet + headerBytes, length - headerBytes, ReadAddress(packet + 12), probe);
}
