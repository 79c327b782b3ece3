#include "probes/address.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "common/hex_text.h"
#include "probes/bounded_call.h"
#include "probes/interface_snapshot.h"
#include "probes/route_lookup.h"

uint32_t AddressFromText(const QString& text) {
    QByteArray bytes = text.toLocal8Bit();
    return inet_addr(bytes.constData());
}

QString NameFromAddress(uint32_t address) {
    return RunBounded(
        [address]() {
            sockaddr_in socketAddress{};
            socketAddress.sin_family = AF_INET;
            socketAddress.sin_addr.s_addr = address;
            char host[NI_MAXHOST] = {};
            // Without NI_NAMEREQD an address that has no name would come back as its own digits
            // and pass for a name.
            if (getnameinfo(reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress, host,
                            sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
                return QString();
            return QString::fromLocal8Bit(host);
        },
        kLookupBoundMs);
}

QString ReverseLookupName(const QString& text) { return NameFromAddress(AddressFromText(text)); }

QString MacText(const unsigned char* bytes, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += QLatin1Char(':');
        // Padded to two digits, so the byte 10 is written "0A"; a count of 0 gives "".
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

namespace {

// The MAC of the interface that holds `address`, when it is one of ours.
int OwnInterfaceMac(uint32_t address, QString* mac) {
    // An interface's IPv4 address and its MAC are separate entries of the list, joined by the
    // interface name: the first loop finds the name, the second the link entry. `owner` points
    // into the list, so `interfaces` has to live until the end.
    const std::shared_ptr<const InterfaceList> interfaces = CurrentInterfaces();
    const char* owner = nullptr;
    for (const ifaddrs* entry = interfaces->first(); entry != nullptr && owner == nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == address)
            owner = entry->ifa_name;
    }
    for (const ifaddrs* entry = interfaces->first(); entry != nullptr && owner != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            std::strcmp(entry->ifa_name, owner) != 0)
            continue;
        // sll_addr has room for 8 bytes, but sll_halen may tell of a longer hardware address.
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        *mac = MacText(link->sll_addr, link->sll_halen > 8 ? 8 : link->sll_halen);
        break;
    }
    // Gives 1 even when no link entry was found; `mac` is then untouched, and ArpLookupMac answers
    // "" without trying the ARP table.
    return owner != nullptr ? 1 : 0;
}

// The hardware address of a complete entry of the kernel's ARP table for
// `address` (at most 8 bytes); gives how many bytes it has, 0 for none.
int NeighbourBytes(uint32_t address, unsigned char bytes[8]) {
    QFile table(QStringLiteral("/proc/thread-self/net/arp"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    table.readLine();  // column titles
    while (!table.atEnd()) {
        QStringList f = QString::fromLatin1(table.readLine()).simplified().split(QLatin1Char(' '));
        if (f.size() < 4 || AddressFromText(f[0]) != address) continue;
        bool ok = false;
        constexpr uint kComplete = 0x2;  // ATF_COM
        if ((f[2].toUInt(&ok, 16) & kComplete) == 0) return 0;
        return ScanHexPairs(f[3], bytes, 8);
    }
    return 0;
}

// The same as MAC text.
QString NeighbourMac(uint32_t address) {
    unsigned char bytes[8];
    const int count = NeighbourBytes(address, bytes);
    return MacText(bytes, count);
}

// Only a unicast address on one of our links can get a neighbour entry; anything
// else is never prompted, so no broadcast or routed traffic comes of a lookup.
int IsOnLink(uint32_t address) {
    RouteAnswer route = LookupRoute(address);
    return route.found && route.type == RTN_UNICAST && route.gateway == 0 ? 1 : 0;
}

// One empty datagram to the discard port makes the kernel ask for the address.
void PromptResolution(uint32_t address) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return;
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(9);
    destination.sin_addr.s_addr = address;
    // The result is not checked: ArpLookupMac judges success by the table alone.
    sendto(fd, "", 0, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&destination), sizeof destination);
    close(fd);
}

void SleepMs(int ms) {
    // `ms` must stay below 1000, since nanosleep refuses a full second in tv_nsec. A signal may
    // end the pause early.
    timespec pause{0, static_cast<long>(ms) * 1000000L};
    nanosleep(&pause, nullptr);
}

}  // namespace

QString ArpLookupMac(const QString& text) {
    uint32_t address = AddressFromText(text);
    QString mac;
    // The kernel keeps no ARP entry for the machine's own addresses, so these are answered first.
    if (OwnInterfaceMac(address, &mac)) return mac;
    mac = NeighbourMac(address);
    if (!mac.isEmpty() || !IsOnLink(address)) return mac;
    PromptResolution(address);
    constexpr int kStepMs = 10;
    // Counts the pauses and not the clock, so the whole wait can last somewhat longer than
    // kArpPromptMs; it ends as soon as a complete entry appears.
    for (int waited = 0; waited < kArpPromptMs && mac.isEmpty(); waited += kStepMs) {
        SleepMs(kStepMs);
        mac = NeighbourMac(address);
    }
    return mac;
}

MacAddress NeighbourTableMac(const IpAddress& address) {
    if (address.family != FamilyIPv4) return MacAddress();
    unsigned char bytes[8];
    return NeighbourBytes(address.PackedIPv4(), bytes) == 6 ? MacFromBytes(bytes) : MacAddress();
}

QString CutHostName(const QString& name) { return name.left(15); }

namespace {

QString FirstIPv4(const QByteArray& name) {
    addrinfo hints{};
    // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || found == nullptr) return QString();
    char dotted[INET_ADDRSTRLEN] = {};
    auto* first = reinterpret_cast<sockaddr_in*>(found->ai_addr);
    // The text is copied out before freeaddrinfo, because `first` points into the freed list.
    inet_ntop(AF_INET, &first->sin_addr, dotted, sizeof dotted);
    freeaddrinfo(found);
    return QString::fromLatin1(dotted);
}

}  // namespace

QString ResolveHostAddress(const QString& name) {
    if (name.isEmpty()) return QString();
    // Only the first 15 characters are resolved: "averylongservername" is looked up as
    // "averylongserver".
    QByteArray cut = CutHostName(name).toLocal8Bit();
    return RunBounded([cut]() { return FirstIPv4(cut); }, kLookupBoundMs);
}

QString ResolveIPv4(const QString& name) {
    if (name.isEmpty()) return QString();
    // Takes the name uncut, and waits for as long as getaddrinfo does.
    return FirstIPv4(name.toLocal8Bit());
}
