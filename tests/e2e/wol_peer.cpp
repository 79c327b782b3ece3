// A sleeping test host: run inside its own network namespace, it ignores pings
// until it sees a magic packet for its MAC, then (after an optional boot delay)
// answers them. Every magic packet and every echo request seen is logged with
// the monotonic time it arrived ("magic <ms> <port>", "echo <ms> <id> <seq>"),
// and so is every ARP request that arrives ("arp <ms>") and every echo reply
// that leaves ("reply <ms>").
//   wol_peer <mac aa:bb:..> <log file> <boot delay ms, <0 awake> <max seconds> [arp]
// arp says how it treats ARP while asleep:
//   answers  (the default) it still answers ARP, as only its ICMP slept;
//   silent   it answers no ARP until woken, like a sleeping NIC
//            (arp_ignore=8 on every interface of its namespace, 0 at wake);
//   announce silent, and at wake it sends one gratuitous ARP for each of its
//            addresses ("garp <ms>", then "garp-failed" if none could be
//            sent), as many hosts do when they come up;
//   late     silent, answers ARP at once at wake but ICMP only 300-800 ms
//            later, drawn anew for each run ("icmp <ms> <delay>"), like a
//            firewall that comes up after the link;
//   routed   silent, and it also takes a magic packet sent to the
//            subnet-directed broadcast of one of its addresses, as a router
//            that forwards directed broadcasts hands it on;
//   dhcp     silent, and at wake it first sends a router solicitation
//            (ICMPv6 to ff02::2 when its namespace has IPv6, else ICMPv4 to
//            224.0.0.2: "rs <ms> icmpv6|icmpv4" or "rs-failed") and a DHCP
//            discover (UDP 68 -> 67, broadcast: "dhcp <ms>" or "dhcp-failed"),
//            then answers ARP and ICMP 200 ms later ("icmp <ms> 200"), as a
//            booting system that asks for its address;
//   chatter  answers ARP but no echo until woken, and all along sends a
//            frame from its MAC every 100-300 ms (drawn anew each time): a
//            gratuitous ARP and an mDNS query in turns ("chatter-arp <ms>",
//            "chatter-mdns <ms>"), as a host whose services talk while its
//            ICMP is off;
//   reannounce silent; at wake one gratuitous ARP, and it answers ARP; ICMP
//            only 300 ms later ("icmp <ms> 300"), announced by a second
//            gratuitous ARP ("garp <ms>" before each), as a host that tells
//            its link again once its firewall lets pings in.
// "awake <ms>" marks the wake itself in every mode.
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
#include <random>
#include <string>
#include <vector>

#include "wake_chatter.h"

namespace {

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// When the kernel took in the packet just read (its SO_TIMESTAMPNS stamp),
// on the monotonic clock: a test host slowed by a loaded machine still logs
// when a packet arrived, not when it got round to reading it.
long long ArrivalMs(msghdr* msg) {
    timespec mono{}, real{};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    clock_gettime(CLOCK_REALTIME, &real);
    const long long monoNs = mono.tv_sec * 1000000000LL + mono.tv_nsec;
    for (cmsghdr* c = CMSG_FIRSTHDR(msg); c; c = CMSG_NXTHDR(msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        const long long agoNs = (real.tv_sec - stamp.tv_sec) * 1000000000LL + (real.tv_nsec - stamp.tv_nsec);
        return (agoNs > 0 ? monoNs - agoNs : monoNs) / 1000000;
    }
    return monoNs / 1000000;
}

// Reads one packet from `fd` with its sender and its arrival (see ArrivalMs).
ssize_t ReadStamped(int fd, unsigned char* buf, size_t size, sockaddr_ll* from, long long* at) {
    iovec data{buf, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr msg{};
    msg.msg_name = from;
    msg.msg_namelen = sizeof *from;
    msg.msg_iov = &data;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &msg, 0);
    *at = ArrivalMs(&msg);
    return n;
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

// The subnet-directed broadcast of each IPv4 address of this namespace
// (network byte order).
std::vector<uint32_t> DirectedBroadcasts() {
    std::vector<uint32_t> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || !a->ifa_netmask || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const uint32_t ip = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        const uint32_t mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr;
        found.push_back(ip | ~mask);
    }
    freeifaddrs(list);
    return found;
}

// Returns the UDP destination port when `pkt` (an IPv4 packet) is a magic
// packet for `mac` sent to the limited broadcast or to one of `alsoTo`, else
// -1. The password of a longer packet is not checked.
int MagicPort(const unsigned char* pkt, ssize_t len, const unsigned char mac[6], const std::vector<uint32_t>& alsoTo) {
    if (len < 20) return -1;
    const iphdr* ip = reinterpret_cast<const iphdr*>(pkt);
    if (ip->version != 4 || ip->protocol != IPPROTO_UDP) return -1;
    bool toUs = ip->daddr == 0xFFFFFFFFu;
    for (uint32_t a : alsoTo) toUs = toUs || ip->daddr == a;
    if (!toUs) return -1;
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

// The identifier and sequence number when `pkt` is an ICMP echo of `type`
// (8 a request, 0 a reply).
bool Echo(const unsigned char* pkt, ssize_t len, int type, int* id, int* seq) {
    if (len < 28) return false;
    const iphdr* ip = reinterpret_cast<const iphdr*>(pkt);
    size_t ihl = ip->ihl * 4u;
    if (ip->version != 4 || ip->protocol != IPPROTO_ICMP || len < static_cast<ssize_t>(ihl + 8)) return false;
    const unsigned char* icmp = pkt + ihl;
    if (icmp[0] != type) return false;
    *id = icmp[4] << 8 | icmp[5];
    *seq = icmp[6] << 8 | icmp[7];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned char mac[6];
    const std::string arp = argc == 6 ? argv[5] : "answers";
    const char* const words[] = {"answers", "silent", "announce", "late", "routed", "dhcp", "chatter", "reannounce"};
    bool known = false;
    for (const char* w : words) known = known || arp == w;
    if ((argc != 5 && argc != 6) || !ParseMac(argv[1], mac) || !known) {
        std::fprintf(stderr,
                     "usage: wol_peer <mac> <log> <boot delay ms> <max seconds> "
                     "[answers|silent|announce|late|routed|dhcp|chatter|reannounce]\n");
        return 2;
    }
    const bool arpSilent = arp != "answers" && arp != "chatter";
    const bool announces = arp == "announce" || arp == "reannounce";
    const std::vector<uint32_t> alsoTo = arp == "routed" ? DirectedBroadcasts() : std::vector<uint32_t>{};
    FILE* log = std::fopen(argv[2], "w");
    long long bootDelay = std::atoll(argv[3]);
    long long end = NowMs() + std::atoll(argv[4]) * 1000LL;
    int fd = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
    const int stamps = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &stamps, sizeof stamps);
    int arpFd = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ARP));
    // only a tap of every protocol sees what leaves
    int replyFd = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ALL));
    if (replyFd >= 0) setsockopt(replyFd, SOL_SOCKET, SO_TIMESTAMPNS, &stamps, sizeof stamps);
    if (!log || fd < 0 || arpFd < 0 || replyFd < 0) {
        std::perror("wol_peer");
        return 2;
    }
    std::mt19937 random(std::random_device{}());
    // A negative boot delay means the host is awake from the start.
    SetEchoIgnore(bootDelay < 0 ? 0 : 1);
    SetArpIgnore(arpSilent && bootDelay >= 0 ? 8 : 0);
    std::fprintf(log, "ready %lld\n", NowMs());
    std::fflush(log);
    long long wakeAt = -1;
    long long answerAt = -1;  // late, dhcp, reannounce: when ICMP (dhcp: also ARP) comes on
    long long answerDelay = 0;
    auto chatterGap = [&random] { return std::uniform_int_distribution<long long>(100, 300)(random); };
    long long chatterAt = arp == "chatter" ? NowMs() + chatterGap() : -1;
    bool chatterArp = true;  // the kind of the next chatter frame
    unsigned char buf[2048];
    while (NowMs() < end) {
        if (wakeAt >= 0 && NowMs() >= wakeAt) {
            const long long now = NowMs();  // before the switch, as for "icmp" below
            if (arp == "late") {
                answerDelay = std::uniform_int_distribution<long long>(300, 800)(random);
                SetArpIgnore(0);
            } else if (arp == "dhcp") {
                answerDelay = 200;
            } else if (arp == "reannounce") {
                answerDelay = 300;
                SetArpIgnore(0);
            } else {
                SetEchoIgnore(0);
                SetArpIgnore(0);
            }
            if (answerDelay > 0) answerAt = now + answerDelay;
            std::fprintf(log, "awake %lld\n", now);
            if (announces) std::fprintf(log, "garp %lld\n", NowMs());
            // flushed before the announcement: the run it ends may end this peer at once
            std::fflush(log);
            if (announces && AnnounceAddresses() == 0) {
                std::fprintf(log, "garp-failed\n");
                std::fflush(log);
            }
            if (arp == "dhcp") {
                const bool v6 = Ipv6On() && SolicitRoutersV6() > 0;
                if (v6 || SolicitRoutersV4() > 0)
                    std::fprintf(log, "rs %lld %s\n", NowMs(), v6 ? "icmpv6" : "icmpv4");
                else
                    std::fprintf(log, "rs-failed\n");
                if (DiscoverDhcp(static_cast<uint32_t>(random())) > 0)
                    std::fprintf(log, "dhcp %lld\n", NowMs());
                else
                    std::fprintf(log, "dhcp-failed\n");
                std::fflush(log);
            }
            wakeAt = -2;
        }
        if (answerAt >= 0 && NowMs() >= answerAt) {
            // stamped before the switch: an echo that arrives during it is answered
            const long long now = NowMs();
            SetEchoIgnore(0);
            SetArpIgnore(0);
            std::fprintf(log, "icmp %lld %lld\n", now, answerDelay);
            if (arp == "reannounce") std::fprintf(log, "garp %lld\n", NowMs());
            std::fflush(log);
            if (arp == "reannounce" && AnnounceAddresses() == 0) {
                std::fprintf(log, "garp-failed\n");
                std::fflush(log);
            }
            answerAt = -1;
        }
        if (chatterAt >= 0 && NowMs() >= chatterAt) {
            const long long now = NowMs();
            const bool sent = chatterArp ? AnnounceAddresses() > 0 : QueryMulticastDns() > 0;
            std::fprintf(log, "%s %lld\n", chatterArp ? (sent ? "chatter-arp" : "chatter-arp-failed")
                                                      : (sent ? "chatter-mdns" : "chatter-mdns-failed"), now);
            std::fflush(log);
            chatterArp = !chatterArp;
            chatterAt = NowMs() + chatterGap();
        }
        pollfd pfd[3] = {{fd, POLLIN, 0}, {arpFd, POLLIN, 0}, {replyFd, POLLIN, 0}};
        long long turn = 20;
        for (const long long next : {wakeAt, answerAt, chatterAt})
            if (next >= 0 && next - NowMs() < turn) turn = next - NowMs();
        if (poll(pfd, 3, static_cast<int>(turn < 0 ? 0 : turn)) <= 0) continue;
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
        int id = 0, seq = 0;
        sockaddr_ll from{};
        long long at = 0;
        if (pfd[2].revents & POLLIN) {
            const ssize_t n = ReadStamped(replyFd, buf, sizeof buf, &from, &at);
            // the kernel's answer as it leaves: the reply on the wire
            if (from.sll_pkttype == PACKET_OUTGOING && from.sll_protocol == htons(ETH_P_IP) &&
                Echo(buf, n, 0, &id, &seq)) {
                std::fprintf(log, "reply %lld\n", at);
                std::fflush(log);
            }
        }
        if (!(pfd[0].revents & POLLIN)) continue;
        const ssize_t n = ReadStamped(fd, buf, sizeof buf, &from, &at);
        if (Echo(buf, n, 8, &id, &seq)) {
            std::fprintf(log, "echo %lld %d %d\n", at, id, seq);
            std::fflush(log);
            continue;
        }
        int port = MagicPort(buf, n, mac, alsoTo);
        if (port < 0) continue;
        std::fprintf(log, "magic %lld %d\n", at, port);
        std::fflush(log);
        if (wakeAt == -1 && bootDelay >= 0) wakeAt = at + bootDelay;
    }
    std::fclose(log);
    return 0;
}
