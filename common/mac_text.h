#pragma once
// MAC address text: the normal form the parser gives it, and the one shape a
// magic packet is built from.
#include <QString>

// "-", ";", "." and "," become ":" and letters upper case; a bare run of
// twelve hex digits (as router pages show it) gets a ":" between its pairs.
QString NormalisedMac(const QString& text);

// 1 when NormalisedMac(text) is six pairs of hex digits joined by ":", else 0.
int IsValidMac(const QString& text);

// 1 for a valid MAC that no device has: the broadcast FF:FF:FF:FF:FF:FF or
// the all-zero 00:00:00:00:00:00; a magic packet for it wakes nothing or
// every listening machine at once.
int IsNoDeviceMac(const QString& text);
