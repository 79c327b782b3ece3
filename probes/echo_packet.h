#pragma once
// The ICMP echo request we send and the judgement of what comes back. Pure
// functions over bytes, so that hand-made packets can test them.
#include <cstddef>
#include <cstdint>

constexpr int kEchoPayloadBytes = 8;
constexpr int kEchoRequestBytes = 8 + kEchoPayloadBytes;

struct EchoProbe {
    uint32_t address = 0;  // target, network byte order
    uint16_t id = 0;       // host order
    uint16_t seq = 0;      // host order
    unsigned char payload[kEchoPayloadBytes] = {};
};

// n (0..1048575) as a 64-bit little-endian integer.
void PayloadFromNumber(uint32_t n, unsigned char payload[kEchoPayloadBytes]);

uint16_t InternetChecksum(const unsigned char* bytes, size_t length);

// Type 8 header with id, seq and checksum, then the payload.
void BuildEchoRequest(const EchoProbe& probe, unsigned char out[kEchoRequestBytes]);

enum EchoVerdict {
    EchoUnrelated = 0,  // not about this echo: keep waiting
    EchoAnswered = 1,   // the reply, with our payload
    EchoRejected = 2,   // our echo came back with other data, or an error quotes it
};

// `icmp` starts at the ICMP header; `source` sent it (network byte order).
EchoVerdict JudgeIcmpMessage(const unsigned char* icmp, size_t length, uint32_t source,
                             const EchoProbe& probe);

// A raw socket's packet, which starts with the IPv4 header.
EchoVerdict JudgeRawPacket(const unsigned char* packet, size_t length, const EchoProbe& probe);
