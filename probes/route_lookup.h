#pragma once
// Which way the kernel would send a datagram: the route to one address, the
// default route's interface, and the interfaces that can carry a broadcast.
#include <QString>
#include <QList>
#include <cstddef>
#include <cstdint>

#include "common/ip_address.h"

struct RouteAnswer {
    int found = 0;           // 1 when the kernel gave a route
    int type = 0;            // RTN_UNICAST, RTN_LOCAL, RTN_BROADCAST, ...
    int interfaceIndex = 0;  // outgoing interface
    uint32_t gateway = 0;    // network byte order; 0 when the address is on the link
    uint32_t source = 0;     // the kernel's preferred source address (RTA_PREFSRC), or 0
};

// The answer to RTM_GETROUTE request `sequence` in one datagram of `length`
// bytes: the first RTM_NEWROUTE message of that sequence. `answered` tells
// whether any message of the datagram is about that request (a route, or an
// error when there is none); a late answer to an earlier request leaves it
// false. Reads no byte past `length`, whatever the lengths inside claim.
RouteAnswer ParseRouteAnswer(const unsigned char* bytes, size_t length, uint32_t sequence, bool* answered);

// Asks the kernel (rtnetlink RTM_GETROUTE) how it would reach `address`
// (network byte order), in the calling thread's network namespace.
RouteAnswer LookupRoute(uint32_t address);

// The same over a socket of its own, closed after: no allocation, so the
// socket keeper asks so after its fork.
RouteAnswer LookupRouteOnce(uint32_t address);

// The address the kernel sends from to `address`: the route's preferred
// source, else what a connected UDP socket is given (nothing is sent); 0
// when neither names one.
uint32_t SourceFor(const RouteAnswer& route, uint32_t address);

// The way to one address in the words a user knows.
struct RouteDescription {
    int found = 0;   // 0: the kernel has no route there (or the text is no valid address)
    int local = 0;   // 1: the address is one of this machine's own
    int onLink = 0;  // 1: no gateway, so the neighbour table holds the host's own MAC
    QString interfaceName;
    QString sourceAddress;   // dotted; the address the packets leave from
    QString gatewayAddress;  // dotted; "" when on the link
};

// LookupRoute of an IPv4 address (any other finds nothing), with names and dotted addresses filled in.
// Where the kernel names no source, a connected UDP socket asks it
// (getsockname); nothing is sent.
RouteDescription DescribeRoute(const IpAddress& address);

// The name of an interface by index ("" when there is none).
QString InterfaceName(int interfaceIndex);

// The interface of the main table's default route with the lowest metric, or "".
QString DefaultRouteInterface();

struct BroadcastInterface {
    QString name;
    uint32_t address = 0;  // its first IPv4 address, network byte order
};

// Up, broadcast-capable, not loopback, holding an IPv4 address; kernel order,
// each interface once.
QList<BroadcastInterface> BroadcastInterfaces();
