#pragma once
// Looking up IPv4 addresses; their text rules and value are in common/. A
// failed lookup gives empty text; every lookup is bounded so that none
// freezes the window for long.
#include <QString>
#include <cstdint>

// The lookups take what these read.
#include "common/host_name.h"
#include "common/ip_address.h"
#include "common/mac_text.h"

// inet_addr of the text: all ones for text that it rejects.
uint32_t AddressFromText(const QString& text);

// Host name of an address value (reverse lookup), or empty text.
QString NameFromAddress(uint32_t address);

// NameFromAddress(AddressFromText(text)).
QString ReverseLookupName(const QString& text);

// Bytes as upper-case hex pairs joined by ":".
QString MacText(const unsigned char* bytes, int count);

// Hardware address behind an IPv4 address as MAC text, or empty text. One of
// this machine's own addresses gives its interface's address.
QString ArpLookupMac(const QString& text);

// The MAC the kernel's neighbour table holds for an address, or empty text.
// No request goes out and nothing waits: after a ping that came back, this
// is the MAC that answered it.
// A hardware address of another length than six bytes is no MAC here.
MacAddress NeighbourTableMac(const IpAddress& address);

// The part of a host name that ResolveHostAddress looks up: its first 15
// characters (UTF-16 code units).
QString CutHostName(const QString& name);

// Dotted text of the first IPv4 address of the first 15 characters of `name`,
// or empty text.
QString ResolveHostAddress(const QString& name);

// Dotted text of the first IPv4 address of the whole `name` (getaddrinfo
// through NSS: /etc/hosts, DNS, mDNS), or empty text. Blocks until the name
// service answers; the check cycle runs it on a helper thread.
QString ResolveIPv4(const QString& name);

// How long ArpLookupMac watches the neighbour table after prompting the kernel.
constexpr int kArpPromptMs = 300;
