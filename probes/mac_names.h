#pragma once
// MAC addresses by name: /etc/ethers (through NSS) for a MAC given as a host
// name or found for the server.
#include <QString>

// The MAC text (upper-case pairs joined by ":") that /etc/ethers gives for a
// host name or a dotted address (ether_hostton); a dotted address without an
// entry of its own is tried by its host name (reverse lookup). Empty text
// when there is none. Bounded like the other lookups.
QString EthersMac(const QString& nameOrAddress);
