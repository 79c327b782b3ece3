#pragma once
// Which way the kernel would send a datagram: the route to one address, the
// default route's interface, and the interfaces that can carry a broadcast.
#include <QString>
#include <QList>
#include <cstdint>

struct RouteAnswer {
    int found = 0;           // 1 when the kernel gave a route
    int type = 0;            // RTN_UNICAST, RTN_LOCAL, RTN_BROADCAST, ...
    int interfaceIndex = 0;  // outgoing interface
    uint32_t gateway = 0;    // network byte order; 0 when the address is on the link
};

// Asks the kernel (rtnetlink RTM_GETROUTE) how it would reach `address`
// (network byte order), in the calling thread's network namespace.
RouteAnswer LookupRoute(uint32_t address);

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
