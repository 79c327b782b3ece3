#include "wake_chatter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

uint16_t Checksum(const unsigned char* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) sum += p[i] << 8 | p[i + 1];
    if (n % 2) sum += p[n - 1] << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

}  // namespace

// One gratuitous ARP (a request whose sender and target are the address
// itself, to the broadcast) for each IPv4 address on an Ethernet interface.
int AnnounceAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    int fd = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ARP));
    int sent = 0;
    for (ifaddrs* a = list; fd >= 0 && a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const unsigned index = if_nametoindex(a->ifa_name);
        unsigned char own[6] = {};
        for (ifaddrs* l = list; l; l = l->ifa_next) {
            if (l->ifa_addr && l->ifa_addr->sa_family == AF_PACKET && std::strcmp(l->ifa_name, a->ifa_name) == 0) {
                const sockaddr_ll* ll = reinterpret_cast<const sockaddr_ll*>(l->ifa_addr);
                if (ll->sll_halen == 6) std::memcpy(own, ll->sll_addr, 6);
            }
        }
        const in_addr ip = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
        unsigned char arp[28] = {0, 1, 8, 0, 6, 4, 0, ARPOP_REQUEST};
        std::memcpy(arp + 8, own, 6);
        std::memcpy(arp + 14, &ip, 4);
        std::memcpy(arp + 24, &ip, 4);
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_protocol = htons(ETH_P_ARP);
        to.sll_ifindex = static_cast<int>(index);
        to.sll_halen = 6;
        std::memset(to.sll_addr, 0xFF, 6);
        sent += sendto(fd, arp, sizeof arp, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == sizeof arp;
    }
    if (fd >= 0) close(fd);
    freeifaddrs(list);
    return sent;
}

bool Ipv6On() {
    FILE* f = std::fopen("/proc/sys/net/ipv6/conf/all/disable_ipv6", "r");
    if (!f) return false;
    int off = 1;
    const bool read = std::fscanf(f, "%d", &off) == 1;
    std::fclose(f);
    return read && off == 0;
}

// A router solicitation out of every interface with a link-local IPv6
// address (the kernel fills in the checksum); returns how many went out.
int SolicitRoutersV6() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    int fd = socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6);
    int sent = 0;
    for (ifaddrs* a = list; fd >= 0 && a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET6 || (a->ifa_flags & IFF_LOOPBACK)) continue;
        if (!IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr)) continue;
        const unsigned index = if_nametoindex(a->ifa_name);
        const int hops = 255;  // receivers drop a solicitation that crossed a router
        setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof hops);
        setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index);
        const unsigned char rs[8] = {ND_ROUTER_SOLICIT, 0};
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        inet_pton(AF_INET6, "ff02::2", &to.sin6_addr);
        to.sin6_scope_id = index;
        sent += sendto(fd, rs, sizeof rs, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == sizeof rs;
    }
    if (fd >= 0) close(fd);
    freeifaddrs(list);
    return sent;
}

// An ICMPv4 router solicitation (type 10) to all routers, from each address.
int SolicitRoutersV4() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    int sent = 0;
    for (ifaddrs* a = list; fd >= 0 && a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const in_addr from = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &from, sizeof from);
        unsigned char rs[8] = {10, 0};
        const uint16_t sum = Checksum(rs, sizeof rs);
        rs[2] = static_cast<unsigned char>(sum >> 8);
        rs[3] = static_cast<unsigned char>(sum);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0xE0000002u);
        sent += sendto(fd, rs, sizeof rs, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == sizeof rs;
    }
    if (fd >= 0) close(fd);
    freeifaddrs(list);
    return sent;
}

// A DHCP discover as a client without an address sends it: from 0.0.0.0:68
// to 255.255.255.255:67, out of every Ethernet interface, with its own MAC.
int DiscoverDhcp(uint32_t xid) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    int fd = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
    int sent = 0;
    for (ifaddrs* a = list; fd >= 0 && a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const sockaddr_ll* own = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (own->sll_halen != 6) continue;
        unsigned char pkt[20 + 8 + 300] = {};
        unsigned char* bootp = pkt + 28;
        bootp[0] = 1;  // request
        bootp[1] = 1;  // Ethernet
        bootp[2] = 6;
        std::memcpy(bootp + 4, &xid, 4);
        bootp[10] = 0x80;  // answer by broadcast: there is no address yet
        std::memcpy(bootp + 28, own->sll_addr, 6);
        const unsigned char options[] = {99, 130, 83, 99, 53, 1, 1, 255};  // cookie, DHCPDISCOVER, end
        std::memcpy(bootp + 236, options, sizeof options);
        udphdr* udp = reinterpret_cast<udphdr*>(pkt + 20);
        udp->source = htons(68);
        udp->dest = htons(67);
        udp->len = htons(8 + 300);  // no UDP checksum: optional over IPv4
        iphdr* ip = reinterpret_cast<iphdr*>(pkt);
        ip->version = 4;
        ip->ihl = 5;
        ip->tot_len = htons(sizeof pkt);
        ip->ttl = 64;
        ip->protocol = IPPROTO_UDP;
        ip->daddr = 0xFFFFFFFFu;
        ip->check = htons(Checksum(pkt, 20));
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_protocol = htons(ETH_P_IP);
        to.sll_ifindex = own->sll_ifindex;
        to.sll_halen = 6;
        std::memset(to.sll_addr, 0xFF, 6);
        sent += sendto(fd, pkt, sizeof pkt, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == sizeof pkt;
    }
    if (fd >= 0) close(fd);
    freeifaddrs(list);
    return sent;
}

// The query for "_services._dns-sd._udp.local" (PTR, IN) that service
// browsers send, from port 5353 of each IPv4 address to the mDNS group.
int QueryMulticastDns() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    static const unsigned char query[] = {
        0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // id 0, flags 0, one question
        9, '_', 's', 'e', 'r', 'v', 'i', 'c', 'e', 's', 7, '_', 'd', 'n', 's', '-', 's', 'd',
        4, '_', 'u', 'd', 'p', 5, 'l', 'o', 'c', 'a', 'l', 0,
        0, 12, 0, 1};  // PTR, IN
    int sent = 0;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) continue;
        sockaddr_in from = *reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        from.sin_port = htons(5353);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);  // an ephemeral port will do too
        const unsigned char hops = 255;
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops);
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &from.sin_addr, sizeof from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(5353);
        to.sin_addr.s_addr = htonl(0xE00000FBu);
        sent += sendto(fd, query, sizeof query, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == sizeof query;
        close(fd);
    }
    freeifaddrs(list);
    return sent;
}
