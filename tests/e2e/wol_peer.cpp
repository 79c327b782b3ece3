// A sleeping test host: run inside its own network namespace, it ignores pings
// until it sees a magic packet for its MAC, then (after an optional boot delay)
// answers them. Every magic packet and every echo request seen is logged with
// its monotonic time ("magic <ms> <port>", "echo <ms> <id> <seq>"), and so
// is every ARP request that arrives ("arp <ms>").
//   wol_peer <mac aa:bb:..> <log file> <boot delay ms, <0 awake> <max seconds> [arp]
// arp says how it treats ARP while asleep:
//   answers  (the default) it still answers ARP, as only its ICMP slept;
//   silent   it answers no ARP until woken, like a sleeping NIC
//            (arp_ignore=8 on every interface of its namespace, 0 at wake);
//   announce silent, and at wake it sends one gratuitous ARP for each of its
//            addresses ("garp <ms>", then "garp-failed" if none could be
//            sent), as many hosts do when they come up.
#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

bool ParseMac(const char* text, unsigned char mac[6]) {
    unsigned v[6];
    if (std::sscanf(text, "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) return false;
    for (int i = 0; i < 6; ++i) mac[i] = static_cast<unsigned char>(v[i]);
    return true;
}

void SetEchoIgnore(int value) {
    FILE* f = std::fopen("/proc/sys/net/ipv4/icmp_echo_ignore_all", "w");
    if (!f) return;
    std::fprintf(f, "%d\n", value);
    std::fclose(f);
}

// arp_ignore for "all" and each interface: the kernel obeys the larger of
// the two, so both are set.
void SetArpIgnore(int value) {
    DIR* dir = opendir("/proc/sys/net/ipv4/conf");
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || std::strcmp(e->d_name, "default") == 0) continue;
        const std::string path = std::string("/proc/sys/net/ipv4/conf/") + e->d_name + "/arp_ignore";
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fprintf(f, "%d\n", value);
            std::fclose(f);
        }
    }
    closedir(dir);
}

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

// Returns the UDP destination port when `pkt` (an IPv4 packet) is a magic
// packet for `mac` sent to the limited broadcast, else -1. The password of a
// longer packet is not checked.
int MagicPort(const unsigned char* pkt, ssize_t len, const unsigned char mac[6]) {
    if (len < 20) return -1;
    const iphdr* ip = reinterpret_cast<const iphdr*>(pkt);
    if (ip->version != 4 || ip->protocol != IPPROTO_UDP || ip->daddr != 0xFFFFFFFFu) return -1;
    size_t ihl = ip->ihl * 4u;
    if (len < static_cast<ssize_t>(ihl + 8)) return -1;
    const udphdr* udp = reinterpret_cast<const udphdr*>(pkt + ihl);
    size_t payload = ntohs(udp->len) - 8u;
    const unsigned char* p = pkt + ihl + 8;
    // 106 and 108 bytes carry a SecureOn password after the copies.
    if (payload != 102 && payload != 106 && payload != 108) return -1;
    if (len < static_cast<ssize_t>(ihl + 8 + payload)) return -1;
    for (int i = 0; i < 6; ++i) if (p[i] != 0xFF) return -1;
    for (int k = 0; k < 16; ++k) if (std::memcmp(p + 6 + 6 * k, mac, 6) != 0) return -1;
    return ntohs(udp->dest);
}

// The identifier and sequence number when `pkt` is an ICMP echo request.
bool EchoRequest(const unsigned char* pkt, ssize_t len, int* id, int* seq) {
    if (len < 28) return false;
    const iphdr* ip = reinterpret_cast<const iphdr*>(pkt);
    size_t ihl = ip->ihl * 4u;
    if (ip->version != 4 || ip->protocol != IPPROTO_ICMP || len < static_cast<ssize_t>(ihl + 8)) return false;
    const unsigned char* icmp = pkt + ihl;
    if (icmp[0] != 8) return false;
    *id = icmp[4] << 8 | icmp[5];
    *seq = icmp[6] << 8 | icmp[7];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned char mac[6];
    const std::string arp = argc == 6 ? argv[5] : "answers";
    if ((argc != 5 && argc != 6) || !ParseMac(argv[1], mac) ||
        (arp != "answers" && arp != "silent" && arp != "announce")) {
        std::fprintf(stderr, "usage: wol_peer <mac> <log> <boot delay ms> <max seconds> [answers|silent|announce]\n");
        return 2;
    }
    const bool arpSilent = arp != "answers";
    FILE* log = std::fopen(argv[2], "w");
    long long bootDelay = std::atoll(argv[3]);
    long long end = NowMs() + std::atoll(argv[4]) * 1000LL;
    int fd = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
    int arpFd = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ARP));
    if (!log || fd < 0 || arpFd < 0) {
        std::perror("wol_peer");
        return 2;
    }
    // A negative boot delay means the host is awake from the start.
    SetEchoIgnore(bootDelay < 0 ? 0 : 1);
    SetArpIgnore(arpSilent && bootDelay >= 0 ? 8 : 0);
    std::fprintf(log, "ready %lld\n", NowMs());
    std::fflush(log);
    long long wakeAt = -1;
    unsigned char buf[2048];
    while (NowMs() < end) {
        if (wakeAt >= 0 && NowMs() >= wakeAt) {
            SetEchoIgnore(0);
            SetArpIgnore(0);
            std::fprintf(log, "awake %lld\n", NowMs());
            if (arp == "announce") std::fprintf(log, "garp %lld\n", NowMs());
            // flushed before the announcement: the run it ends may end this peer at once
            std::fflush(log);
            if (arp == "announce" && AnnounceAddresses() == 0) {
                std::fprintf(log, "garp-failed\n");
                std::fflush(log);
            }
            wakeAt = -2;
        }
        pollfd pfd[2] = {{fd, POLLIN, 0}, {arpFd, POLLIN, 0}};
        long long turn = wakeAt >= 0 && wakeAt - NowMs() < 20 ? wakeAt - NowMs() : 20;
        if (poll(pfd, 2, static_cast<int>(turn < 0 ? 0 : turn)) <= 0) continue;
        if (pfd[1].revents & POLLIN) {
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            ssize_t got = recvfrom(arpFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            // its own announcement is not counted
            if (got >= 8 && from.sll_pkttype != PACKET_OUTGOING && buf[6] == 0 && buf[7] == ARPOP_REQUEST) {
                std::fprintf(log, "arp %lld\n", NowMs());
                std::fflush(log);
            }
        }
        if (!(pfd[0].revents & POLLIN)) continue;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        int id = 0, seq = 0;
        if (EchoRequest(buf, n, &id, &seq)) {
            std::fprintf(log, "echo %lld %d %d\n", NowMs(), id, seq);
            std::fflush(log);
            continue;
        }
        int port = MagicPort(buf, n, mac);
        if (port < 0) continue;
        std::fprintf(log, "magic %lld %d\n", NowMs(), port);
        std::fflush(log);
        if (wakeAt == -1 && bootDelay >= 0) wakeAt = NowMs() + bootDelay;
    }
    std::fclose(log);
    return 0;
}
