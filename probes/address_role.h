#pragma once
// Whether an IPv4 address can be another host at all: this machine answers
// its own addresses at once, and a broadcast address is no single host.
#include <cstdint>

enum AddressRole {
    AddressElsewhere = 0,    // may be another host
    AddressThisMachine = 1,  // loopback (127/8) or an address of an interface that is up
    AddressBroadcast = 2,    // 255.255.255.255 or the broadcast address of an up interface's subnet
};

// The role of `address` (network byte order), from the interface list.
AddressRole RoleOfAddress(uint32_t address);
