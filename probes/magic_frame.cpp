#include "probes/magic_frame.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kMagicBytes = 102;
constexpr uint16_t kEtherWake = 0x0842;
constexpr uint16_t kEtherVlan = 0x8100;
constexpr uint16_t kEtherIPv4 = 0x0800;

uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

bool FindMagicPayload(const unsigned char* payload, size_t length, MagicSpot* spot) {
    for (size_t at = 0; at + kMagicBytes <= length; ++at) {
        if (std::memcmp(payload + at, "\xFF\xFF\xFF\xFF\xFF\xFF", 6) != 0) continue;
        const unsigned char* mac = payload + at + 6;
        bool copies = true;
        for (size_t k = 1; k < 16 && copies; ++k) copies = std::memcmp(mac, mac + 6 * k, 6) == 0;
        if (!copies) continue;
        spot->mac = mac;
        spot->after = length - at - kMagicBytes;
        return true;
    }
    return false;
}

bool FindMagicInFrame(const unsigned char* frame, size_t length, MagicSpot* spot) {
    if (length < 14) return false;
    size_t at = 12;
    uint16_t type = Be16(frame + at);
    if (type == kEtherVlan && length >= 18) {
        at += 4;
        type = Be16(frame + at);
    }
    at += 2;
    if (type == kEtherWake) {
        spot->port = -1;
        spot->sender = nullptr;
        return FindMagicPayload(frame + at, length - at, spot);
    }
    if (type != kEtherIPv4 || length < at + 20) return false;
    const unsigned char* ip = frame + at;
    const size_t headerBytes = static_cast<size_t>(ip[0] & 0x0F) * 4;
    // A later fragment has no UDP header; UDP only.
    if ((ip[0] >> 4) != 4 || headerBytes < 20 || ip[9] != IPPROTO_UDP || (Be16(ip + 6) & 0x1FFF) != 0) return false;
    const size_t end = std::min(length, at + Be16(ip + 2));
    const size_t payloadAt = at + headerBytes + 8;
    if (payloadAt > end) return false;
    spot->sender = ip + 12;
    spot->port = Be16(ip + headerBytes + 2);
    return FindMagicPayload(frame + payloadAt, end - payloadAt, spot);
}
