#include "probes/route_lookup.h"

#include <QFile>
#include <QStringList>
#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "probes/address.h"
#include "probes/interface_snapshot.h"

namespace {

struct RouteRequest {
    nlmsghdr header;
    rtmsg route;
    char attributes[32];
};

int SendRouteRequest(int fd, uint32_t address, uint32_t sequence) {
    RouteRequest request;
    std::memset(&request, 0, sizeof request);
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = sequence;
    request.route.rtm_family = AF_INET;
    request.route.rtm_dst_len = 32;
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) +
                                                NLMSG_ALIGN(request.header.nlmsg_len));
    attribute->rta_type = RTA_DST;
    attribute->rta_len = RTA_LENGTH(sizeof address);
    std::memcpy(RTA_DATA(attribute), &address, sizeof address);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent = sendto(fd, &request, request.header.nlmsg_len, 0,
                          reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    return sent == static_cast<ssize_t>(request.header.nlmsg_len) ? 1 : 0;
}

int OpenRouteSocket() {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -1;
    // The kernel answers at once; the bound only guards against a lost reply.
    timeval wait{0, 500000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

// One request and its answer; false when none came (the socket is then not
// to be trusted with the next request).
bool AskRoute(int fd, uint32_t address, uint32_t sequence, RouteAnswer* answer) {
    if (!SendRouteRequest(fd, address, sequence)) return false;
    alignas(nlmsghdr) char buffer[4096];
    for (int datagrams = 0; datagrams < 16; ++datagrams) {
        const ssize_t length = recv(fd, buffer, sizeof buffer, 0);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return false;
        bool answered = false;
        *answer = ParseRouteAnswer(reinterpret_cast<const unsigned char*>(buffer), static_cast<size_t>(length),
                                   sequence, &answered);
        if (answered) return true;
    }
    return false;
}

// The lookups of a pass share one socket of the calling thread's namespace,
// where a socket of its own each time costs its making and closing.
struct RouteSocket {
    std::mutex lock;
    unsigned generation = 0;  // a child made by fork shares the parent's socket: it opens its own
    std::string space;  // the namespace `fd` was opened in
    int fd = -1;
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
    // Each message and attribute is copied out before it is read: a datagram
    // promises no alignment, and no length inside it is trusted unchecked.
    size_t at = 0;
    while (at + sizeof(nlmsghdr) <= length) {
        nlmsghdr header;
        std::memcpy(&header, bytes + at, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > length - at) break;
        const unsigned char* body = bytes + at + NLMSG_HDRLEN;
        const size_t bodyLength = header.nlmsg_len - NLMSG_HDRLEN;
        at += NLMSG_ALIGN(header.nlmsg_len);
        if (header.nlmsg_seq != sequence) continue;
        *answered = true;  // a route, or an error (no route there)
        if (header.nlmsg_type != RTM_NEWROUTE) continue;
        if (bodyLength < sizeof(rtmsg)) break;  // a route message too short to say anything
        rtmsg route;
        std::memcpy(&route, body, sizeof route);
        answer.found = 1;
        answer.type = route.rtm_type;
        size_t attributeAt = NLMSG_ALIGN(sizeof(rtmsg));
        while (attributeAt + sizeof(rtattr) <= bodyLength) {
            rtattr attribute;
            std::memcpy(&attribute, body + attributeAt, sizeof attribute);
            if (attribute.rta_len < sizeof attribute || attribute.rta_len > bodyLength - attributeAt) break;
            const unsigned char* payload = body + attributeAt + RTA_LENGTH(0);
            const size_t payloadLength = attribute.rta_len - RTA_LENGTH(0);
            attributeAt += RTA_ALIGN(attribute.rta_len);
            if (payloadLength < 4) continue;  // each of the three is 4 bytes
            if (attribute.rta_type == RTA_OIF) std::memcpy(&answer.interfaceIndex, payload, 4);
            if (attribute.rta_type == RTA_GATEWAY) std::memcpy(&answer.gateway, payload, 4);
            if (attribute.rta_type == RTA_PREFSRC) std::memcpy(&answer.source, payload, 4);
        }
        break;
    }
    return answer;
}

RouteAnswer LookupRoute(uint32_t address) {
    RouteAnswer answer;
    const std::string space = ThreadNetworkNamespace();
    if (space.empty()) {
        const int fd = OpenRouteSocket();
        if (fd < 0) return answer;
        if (!AskRoute(fd, address, 1, &answer)) answer = RouteAnswer();
        close(fd);
        return answer;
    }
    RouteSocket& kept = TheRouteSocket();
    std::lock_guard<std::mutex> guard(kept.lock);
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

RouteDescription DescribeRoute(const QString& address) {
    RouteDescription description;
    if (!IsValidIPv4(address)) return description;
    const uint32_t target = PackIPv4(address);
    RouteAnswer route = LookupRoute(target);
    if (!route.found || (route.type != RTN_UNICAST && route.type != RTN_LOCAL)) return description;
    description.found = 1;
    description.local = route.type == RTN_LOCAL ? 1 : 0;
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
        if (f.size() < 8) continue;
        bool ok = true;
        uint destination = f[1].toUInt(&ok, 16);
        uint flags = f[3].toUInt(&ok, 16);
        long metric = f[6].toLong();
        uint mask = f[7].toUInt(&ok, 16);
        if (destination != 0 || mask != 0 || (flags & RTF_UP) == 0) continue;
        if (bestMetric < 0 || metric < bestMetric) {
            best = f[0].trimmed();
            bestMetric = metric;
        }
    }
    return best;
}

QList<BroadcastInterface> BroadcastInterfaces() {
    QList<BroadcastInterface> found;
    const std::shared_ptr<const InterfaceList> interfaces = CurrentInterfaces();
    for (const ifaddrs* entry = interfaces->first(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        unsigned flags = entry->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_BROADCAST) == 0 || (flags & IFF_LOOPBACK) != 0)
            continue;
        QString name = QString::fromLocal8Bit(entry->ifa_name);
        bool seen = false;
        for (const BroadcastInterface& known : found) seen = seen || known.name == name;
        if (seen) continue;
        BroadcastInterface item;
        item.name = name;
        item.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        found.append(item);
    }
    return found;
}
