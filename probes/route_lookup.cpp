/*
 * Asks the kernel over rtnetlink how one address would be reached and turns the answer into
 * numbers, or into names and dotted addresses for the user. A lookup goes through one kept netlink
 * socket shared by the threads under a lock; a thread whose namespace cannot be named gets a
 * socket for that single request. Sequence numbers tie an answer to its request, so a late one is
 * passed over. The default route's interface comes from the proc table instead, and the broadcast
 * interfaces from the current interface snapshot.
 */
#include "probes/route_lookup.h"

#include <QFile>
#include <QStringList>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "probes/address.h"
#include "probes/interface_snapshot.h"
#include "probes/netlink.h"

namespace {

int OpenRouteSocket() { return OpenNetlink(NETLINK_ROUTE, 500); }

// One request and its answer; false when none came (the socket is then not
// to be trusted with the next request).
bool AskRoute(int fd, uint32_t address, uint32_t sequence, RouteAnswer* answer) {
    NetlinkAsk ask;
    alignas(nlmsghdr) unsigned char buffer[4096];
    // The callback's result says whether this datagram dealt with our sequence. One that holds
    // only a late answer to an earlier request gives false and leaves `answer` in its empty state,
    // since each parse overwrites it whole.
    return Exchange(fd, PutRouteAsk(&ask, sequence, NetlinkAddress::IPv4(address)), buffer, sizeof buffer, 16,
                    [&](const unsigned char* bytes, size_t length) {
                        bool answered = false;
                        *answer = ParseRouteAnswer(bytes, length, sequence, &answered);
                        return answered;
                    }) > 0;
}

// The lookups of a pass share one socket of the calling thread's namespace,
// where a socket of its own each time costs its making and closing.
struct RouteSocket {
    std::mutex lock;
    // Compared with ForkGeneration() before each use: parent and child reading from one shared
    // socket could take each other's answers.
    unsigned generation = 0;  // a child made by fork shares the parent's socket: it opens its own
    std::string space;  // the namespace `fd` was opened in
    int fd = -1;
    // Raised for each request and not reset when the socket is reopened.
    uint32_t sequence = 0;
};

// Never destroyed: detached helper threads may still ask while the process ends.
RouteSocket& TheRouteSocket() {
    static RouteSocket* kept = new RouteSocket;
    return *kept;
}

}  // namespace

RouteAnswer ParseRouteAnswer(const unsigned char* bytes, size_t length, uint32_t sequence, bool* answered) {
    RouteAnswer answer;
    *answered = false;
    ForEachMessage(bytes, length, [&](const nlmsghdr* header, const unsigned char* body, size_t bodyLength) {
        // Returning true goes on to the next message, false ends the walk.
        if (header->nlmsg_seq != sequence) return true;
        *answered = true;  // a route, or an error (no route there)
        // An error message for our sequence ends up here: `answered` is true while `found` stays
        // 0, which tells "no route" apart from "no answer".
        if (header->nlmsg_type != RTM_NEWROUTE) return true;
        if (bodyLength < sizeof(rtmsg)) return false;  // a route message too short to say anything
        const auto* route = reinterpret_cast<const rtmsg*>(body);
        answer.found = 1;
        answer.type = route->rtm_type;
        const nlattr* attributes[RTA_MAX + 1];
        // The attributes start after the aligned rtmsg. That header is 12 bytes, already a
        // multiple of 4, so the check above also keeps the subtraction from wrapping: a body of 36
        // bytes leaves 24 for attributes.
        AttributeTable(body + MNL_ALIGN(sizeof(rtmsg)), bodyLength - MNL_ALIGN(sizeof(rtmsg)), attributes, RTA_MAX + 1);
        answer.interfaceIndex = static_cast<int>(AttributeU32(attributes[RTA_OIF]));
        answer.gateway = AttributeU32(attributes[RTA_GATEWAY]);
        answer.source = AttributeU32(attributes[RTA_PREFSRC]);
        return false;
    });
    return answer;
}

RouteAnswer LookupRouteOnce(uint32_t address) {
    RouteAnswer answer;
    const int fd = OpenRouteSocket();
    if (fd < 0) return answer;
    // A failed exchange may have left something in `answer`; the caller gets the empty one, with
    // `found` 0.
    if (!AskRoute(fd, address, 1, &answer)) answer = RouteAnswer();
    close(fd);
    return answer;
}

RouteAnswer LookupRoute(uint32_t address) {
    RouteAnswer answer;
    const std::string space = ThreadNetworkNamespace();
    if (space.empty()) return LookupRouteOnce(address);
    RouteSocket& kept = TheRouteSocket();
    // Held through the whole exchange, so parallel lookups take turns and no thread reads the
    // answer meant for another.
    std::lock_guard<std::mutex> guard(kept.lock);
    // A netlink socket stays in the namespace it was opened in, so a caller from another namespace
    // would be told the wrong routes. After a fork, closing here drops only the child's
    // descriptor; the parent's stays open.
    if (kept.fd >= 0 && (kept.space != space || kept.generation != ForkGeneration())) {
        close(kept.fd);
        kept.fd = -1;
    }
    if (kept.fd < 0) {
        kept.fd = OpenRouteSocket();
        if (kept.fd < 0) return answer;
        kept.space = space;
        kept.generation = ForkGeneration();
    }
    // Only a missing answer costs the socket. A "no route" error counts as an answer and keeps it
    // open; after a failure the next lookup opens a new one.
    if (!AskRoute(kept.fd, address, ++kept.sequence, &answer)) {
        answer = RouteAnswer();
        close(kept.fd);
        kept.fd = -1;
    }
    return answer;
}

namespace {

QString Dotted(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    // The address is already in network byte order, as in_addr wants it, so nothing is swapped.
    in_addr value{address};
    inet_ntop(AF_INET, &value, text, sizeof text);
    return QString::fromLatin1(text);
}

// The source the kernel picks for a datagram to `address`, or 0. connect()
// on a UDP socket only fixes the route; no packet leaves.
uint32_t SourceByConnect(uint32_t address) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return 0;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    target.sin_addr.s_addr = address;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    uint32_t source = 0;
    // The local address is known only once connect() has picked a route; if either call fails,
    // `source` stays 0.
    if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        source = local.sin_addr.s_addr;
    close(fd);
    return source;
}

}  // namespace

uint32_t SourceFor(const RouteAnswer& route, uint32_t address) {
    return route.source != 0 ? route.source : SourceByConnect(address);
}

RouteDescription DescribeRoute(const IpAddress& address) {
    RouteDescription description;
    if (address.family != FamilyIPv4) return description;
    const uint32_t target = address.PackedIPv4();
    RouteAnswer route = LookupRoute(target);
    // Broadcast, blackhole, unreachable and other route types are reported as not found, although
    // the kernel did answer.
    if (!route.found || (route.type != RTN_UNICAST && route.type != RTN_LOCAL)) return description;
    description.found = 1;
    description.local = route.type == RTN_LOCAL ? 1 : 0;
    // A local address has no gateway either, so the type is tested too: `local` and `onLink` are
    // never both 1.
    description.onLink = route.type == RTN_UNICAST && route.gateway == 0 ? 1 : 0;
    description.interfaceName = InterfaceName(route.interfaceIndex);
    uint32_t source = SourceFor(route, target);
    if (source != 0) description.sourceAddress = Dotted(source);
    if (route.gateway != 0) description.gatewayAddress = Dotted(route.gateway);
    return description;
}

QString InterfaceName(int interfaceIndex) { return InterfaceNameOf(interfaceIndex); }

QString DefaultRouteInterface() {
    // The thread's own namespace, not the process's first thread's.
    QFile table(QStringLiteral("/proc/thread-self/net/route"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    QString best;
    long bestMetric = -1;
    table.readLine();  // column titles
    while (!table.atEnd()) {
        QStringList f = QString::fromLatin1(table.readLine()).split(QLatin1Char('\t'));
        // Interface, destination, flags, metric and mask are read from columns 0, 1, 3, 6 and 7,
        // so a shorter line is skipped.
        if (f.size() < 8) continue;
        bool ok = true;
        uint destination = f[1].toUInt(&ok, 16);
        uint flags = f[3].toUInt(&ok, 16);
        long metric = f[6].toLong();
        uint mask = f[7].toUInt(&ok, 16);
        // Destination and mask both zero make a default route; the mask is needed because a
        // narrower route can also start at zero.
        if (destination != 0 || mask != 0 || (flags & RTF_UP) == 0) continue;
        // -1 means none found yet. With metrics 600, 100 and 100 the second line wins: an equal
        // metric does not replace the earlier one.
        if (bestMetric < 0 || metric < bestMetric) {
            best = f[0].trimmed();
            bestMetric = metric;
        }
    }
    return best;
}

QList<BroadcastInterface> BroadcastInterfaces() {
    QList<BroadcastInterface> found;
    // The shared pointer keeps the list alive while the raw entries are walked.
    const std::shared_ptr<const InterfaceList> interfaces = CurrentInterfaces();
    for (const ifaddrs* entry = interfaces->first(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        unsigned flags = entry->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_BROADCAST) == 0 || (flags & IFF_LOOPBACK) != 0)
            continue;
        QString name = QString::fromLocal8Bit(entry->ifa_name);
        bool seen = false;
        // The list has an entry for each address, so an interface with two IPv4 addresses comes
        // twice; the first one is kept.
        for (const BroadcastInterface& known : found) seen = seen || known.name == name;
        if (seen) continue;
        BroadcastInterface item;
        item.name = name;
        item.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        found.append(item);
    }
    return found;
}
