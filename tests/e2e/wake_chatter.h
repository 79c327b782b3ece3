// What a test host sends as it comes up or while it chatters (wol_peer):
// gratuitous ARPs, router solicitations, a DHCP discover and mDNS queries.
// Each returns how many went out.
#pragma once

#include <cstdint>

// One gratuitous ARP for each IPv4 address on an Ethernet interface.
int AnnounceAddresses();
// Whether this namespace has IPv6 switched on.
bool Ipv6On();
// An ICMPv6 router solicitation to ff02::2 out of every link-local address.
int SolicitRoutersV6();
// An ICMPv4 router solicitation to 224.0.0.2 from every IPv4 address.
int SolicitRoutersV4();
// A DHCP discover with transaction id `xid` out of every Ethernet interface.
int DiscoverDhcp(uint32_t xid);
// An mDNS query (for the DNS-SD service list) to 224.0.0.251:5353 from each
// IPv4 address.
int QueryMulticastDns();
