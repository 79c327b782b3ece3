#pragma once
// IP addresses as values, parsed once from their text. Only IPv4 is read
// today; the value carries its family and room for sixteen bytes, so an IPv6
// reader adds a family and a parser, not a new shape for every user.
#include <QString>
#include <array>
#include <cstdint>

enum AddressFamily {
    FamilyNone = 0,  // not an address
    FamilyIPv4 = 4,
};

struct IpAddress {
    AddressFamily family = FamilyNone;
    std::array<unsigned char, 16> bytes{};  // network order; IPv4 fills the first four
    // The text as typed: the composer and the launcher write it unchanged.
    QString typed;

    bool IsValid() const { return family != FamilyNone; }
    // The same address, however it was typed ("198.51.100.02" is "198.51.100.2").
    bool operator==(const IpAddress& other) const { return family == other.family && bytes == other.bytes; }
    // The four bytes packed first byte first in memory (network byte order); 0
    // for anything but IPv4.
    uint32_t PackedIPv4() const;
    // Dotted decimal for IPv4 ("" when not valid).
    QString Text() const;
};

// The IPv4 address packed as PackedIPv4 gives it; typed as its dotted
// decimal. 0 is no address.
IpAddress IpAddressFromIPv4(uint32_t packed);

// The address `text` writes: IPv4 as a dotted quad (three dots, fields of 1
// to 3 ASCII digits worth 0 to 255, and not exactly "0.0.0.0"); anything
// else gives FamilyNone.
IpAddress ParseIpAddress(const QString& text);

// 1 when `text` is a dotted IPv4 address as ParseIpAddress reads it; else 0.
int IsValidIPv4(const QString& text);

// The four decimal fields packed first field first in memory (network byte
// order); each field's leading digits count, so any text packs to something.
uint32_t PackIPv4(const QString& text);
