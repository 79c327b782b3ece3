#pragma once
// Where a datagram's payload or an Ethernet frame carries a magic packet: six
// 0xFF bytes and sixteen copies of one MAC, anywhere in the payload. Read by
// listen mode's reader (magic_listener.h) and by the socket keeper, which
// passes on only such frames; pure, and allocates nothing (the keeper reads
// frames after its fork).
#include <cstddef>

struct MagicSpot {
    const unsigned char* mac = nullptr;  // the MAC repeated sixteen times
    size_t after = 0;                    // bytes after the packet: a password when 4 or 6
    int port = -1;                       // UDP destination port; -1 for EtherType 0x0842
    const unsigned char* sender = nullptr;  // the IPv4 source address; nullptr for 0x0842
};

// The first magic packet in [payload, payload + length); fills `mac` and `after`.
bool FindMagicPayload(const unsigned char* payload, size_t length, MagicSpot* spot);

// A magic packet in an Ethernet frame (one VLAN tag at most), as EtherType
// 0x0842 or in the payload of an unfragmented IPv4 UDP datagram (the first
// fragment); reads no byte past `length` nor past the datagram's own length.
bool FindMagicInFrame(const unsigned char* frame, size_t length, MagicSpot* spot);
