#pragma once
// MAC addresses: the value parsed once from its text, the normal form the
// parser gives the text, and the one shape a magic packet is built from.
#include <QString>
#include <array>
#include <cstdint>

// "-", ";", "." and "," become ":" and letters upper case; a bare run of
// twelve hex digits (as router pages show it) gets a ":" between its pairs.
QString NormalisedMac(const QString& text);

// A MAC address as a value. The typed text is kept beside the bytes: the
// composer and the launcher write what the user typed, not the normal form.
struct MacAddress {
    std::array<unsigned char, 6> bytes{};
    bool valid = false;  // the normal form is six pairs of hex digits joined by ":"
    QString typed;

    // Upper-case pairs joined by ":" ("" when not valid).
    QString Text() const;
    // The broadcast FF:FF:FF:FF:FF:FF or the all-zero 00:00:00:00:00:00: no
    // device has it; a magic packet for it wakes nothing or every listening
    // machine at once.
    bool NoDevice() const;
    // A MAC that a device can have: the one shape worth a magic packet or a watch.
    bool IsDevice() const { return valid && !NoDevice(); }
    // The same MAC, however it was typed.
    bool operator==(const MacAddress& other) const { return valid == other.valid && bytes == other.bytes; }
};

MacAddress ParseMac(const QString& text);

// The MAC of six bytes off the wire; its typed text is its normal form.
MacAddress MacFromBytes(const unsigned char bytes[6]);

// A MAC in the low 48 bits of a number, with bit 48 set to tell it is
// there (0: none), for an atomic between threads.
uint64_t PackMac(const unsigned char bytes[6]);
// The MAC a packed number holds; not valid for 0.
MacAddress UnpackMac(uint64_t packed);

// 1 when NormalisedMac(text) is six pairs of hex digits joined by ":", else 0.
int IsValidMac(const QString& text);

// 1 for a valid MAC that no device has (MacAddress::NoDevice).
int IsNoDeviceMac(const QString& text);
