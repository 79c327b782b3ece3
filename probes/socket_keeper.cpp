#include "probes/socket_keeper.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/if_ether.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "common/tick.h"
#include "probes/link_filter.h"
#include "probes/link_watch.h"
#include "probes/magic_frame.h"
#include "probes/route_lookup.h"

namespace {

constexpr int kEthernetBytes = 14;

uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

int64_t MonotonicNs() { return MonotonicClockNs(); }

// ---- the main process's side ------------------------------------------------

std::mutex askLock;  // one ask and its answer at a time
uint32_t askNumber = 0;
std::atomic<int> keeperPid{-1};
std::atomic<int> commandFd{-1};
std::atomic<int> icmpChannel{-1};
std::atomic<int> linkChannel{-1};
std::atomic<int> listenChannel{-1};
std::atomic<bool> hasUdp{false};

void CloseIfOpen(int fd) {
    if (fd >= 0) close(fd);
}

// A keeper that ended by itself is reaped at once; no lasting zombie.
void ReapIfEnded() {
    const int pid = keeperPid.load();
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) keeperPid.store(-1);
}

// ---- the keeper ---------------------------------------------------------------

// Everything the keeper knows lives here: no allocation after the fork (the
// main process may have had threads in the allocator at that moment).
struct Keeper {
    pid_t parent = 0;
    int command = -1;
    int icmp = -1, udp = -1, listen = -1, link = -1;
    int icmpOut = -1, linkOut = -1, listenOut = -1;
    bool lockLinkFilter = true;

    // The echoes it sent lately: only their answers go back.
    static constexpr int kEchoes = 256;  // 25 s of a watch's ten a second
    KeeperEchoRecord echoes[kEchoes];
    unsigned echoCount = 0;

    // Sends per kind in the current second: the main process cannot turn
    // the keeper into a flood.
    int64_t secondStartNs = 0;
    int sendsThisSecond[KeeperSync + 1] = {};

    // The link target.
    bool targeted = false;
    bool locked = false;
    uint32_t generation = 0;
    uint32_t target = 0;
    bool hasMac = false;
    unsigned char wokenMac[6] = {};
    int interfaceIndex = 0;
    uint32_t source = 0;
    unsigned char ownMac[6] = {};
    bool arpMacKnown = false;
    unsigned char arpMac[6] = {};
};

unsigned char frameBuffer[65536];
unsigned char icmpBuffer[1500];

bool WithinRate(Keeper& k, int ask) {
    constexpr int kMostPerSecond = 100;
    const int64_t now = MonotonicNs();
    if (now - k.secondStartNs >= 1000000000) {
        k.secondStartNs = now;
        std::fill(std::begin(k.sendsThisSecond), std::end(k.sendsThisSecond), 0);
    }
    return ++k.sendsThisSecond[ask] <= kMostPerSecond;
}

void NoteEcho(Keeper& k, uint32_t address, uint16_t id, uint16_t seq) {
    k.echoes[k.echoCount++ % Keeper::kEchoes] = {address, id, seq};
}

void Push(int fd, const KeeperArrival& head, const unsigned char* bytes, size_t length) {
    iovec parts[2] = {{const_cast<KeeperArrival*>(&head), sizeof head},
                      {const_cast<unsigned char*>(bytes), length}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    // A main process that does not read loses what comes meanwhile; the keeper never waits for it.
    if (sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
    }
}

int SendEchoRequest(Keeper& k, const KeeperRequest& r) {
    if (k.icmp < 0) return ENOTSUP;
    EchoProbe probe;
    probe.address = r.address;
    probe.id = r.id;
    probe.seq = r.seq;
    std::memcpy(probe.payload, r.payload, sizeof probe.payload);
    unsigned char packet[kEchoRequestBytes];
    BuildEchoRequest(probe, packet);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = r.address;
    NoteEcho(k, r.address, r.id, r.seq);
    const ssize_t sent = sendto(k.icmp, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (sent < 0) return errno;
    return sent == static_cast<ssize_t>(sizeof packet) ? 0 : EIO;
}

int PendingError(int fd) {
    int pending = 0;
    socklen_t length = sizeof pending;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 ? pending : 0;
}

int SendMagic(Keeper& k, const KeeperRequest& r) {
    if (k.udp < 0) return ENOTSUP;
    if (r.magicBytes > kKeeperMagicMost || !IsMagicPacket(r.magic, r.magicBytes)) return EINVAL;
    if (r.interfaceIndex < 0) return EINVAL;
    unsigned char datagram[8 + kKeeperMagicMost] = {};
    const int udpBytes = 8 + r.magicBytes;
    datagram[4] = static_cast<unsigned char>(udpBytes >> 8);
    datagram[5] = static_cast<unsigned char>(udpBytes & 0xFF);
    std::memcpy(datagram + 8, r.magic, r.magicBytes);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = r.address;
    iovec part{datagram, static_cast<size_t>(udpBytes)};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // The socket is bound to no interface: each datagram names its own
    // (IP_PKTINFO), which also makes the limited broadcast leave there.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (r.interfaceIndex > 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = r.interfaceIndex;
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    const ssize_t sent = sendmsg(k.udp, &message, 0);
    if (sent < 0) return errno;
    if (sent != udpBytes) return EIO;
    return PendingError(k.udp);
}

struct Route {
    bool found = false;
    int interfaceIndex = 0;
    uint32_t gateway = 0, source = 0;
};

// The kernel's route to `address` (rtnetlink), asked from the keeper itself:
// the interface and source of its frames are never the asker's to give.
Route LookUpRoute(uint32_t address) {
    Route route;
    const RouteAnswer read = LookupRouteOnce(address);
    route.found = read.found != 0 && read.type == RTN_UNICAST;  // else an error: no route
    route.interfaceIndex = read.interfaceIndex;
    route.gateway = read.gateway;
    // What a connected datagram socket is given where the route names none; nothing is sent.
    if (route.found) route.source = SourceFor(read, address);
    return route;
}

// This machine's MAC on an Ethernet interface.
bool OwnMac(int interfaceIndex, unsigned char mac[6]) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    request.ifr_ifindex = interfaceIndex;
    bool found = ioctl(fd, SIOCGIFNAME, &request) == 0 && ioctl(fd, SIOCGIFHWADDR, &request) == 0 &&
                 request.ifr_hwaddr.sa_family == ARPHRD_ETHER;
    if (found) std::memcpy(mac, request.ifr_hwaddr.sa_data, 6);
    close(fd);
    return found;
}

bool SameTarget(const Keeper& k, const KeeperRequest& r) {
    return k.targeted && k.target == r.address && k.hasMac == (r.hasMac != 0) &&
           (!k.hasMac || std::memcmp(k.wokenMac, r.mac, 6) == 0);
}

int SetTarget(Keeper& k, const KeeperRequest& r, KeeperAnswer* answer) {
    if (k.link < 0) return ENOTSUP;
    if (!SameTarget(k, r)) {
        // A locked filter stays the first server's: the new one goes without the watch.
        if (k.locked) return EPERM;
        k.targeted = false;
        const Route route = LookUpRoute(r.address);
        // Only a host on the link is watched, from the interface and address the kernel would use.
        if (!route.found || route.gateway != 0 || route.interfaceIndex <= 0) return ENETUNREACH;
        if (route.source == 0 || !OwnMac(route.interfaceIndex, k.ownMac)) return EADDRNOTAVAIL;
        // A refused filter closes the socket (it would keep the last one's
        // frames coming): this run goes on without the watch.
        sock_filter code[kLinkFilterMost];
        const int count = LinkFilterProgram(r.address, r.hasMac != 0 ? r.mac : nullptr, code);
        const int attached = AttachFilterOrClose(&k.link, code, count);
        if (attached != 0) return attached;
        if (k.lockLinkFilter) {
            int on = 1;
            if (setsockopt(k.link, SOL_SOCKET, SO_LOCK_FILTER, &on, sizeof on) != 0) return errno;
            k.locked = true;
        }
        // What an earlier filter let in is about another target.
        for (int i = 0; i < 1024 && recv(k.link, frameBuffer, kLinkKeptBytes, MSG_DONTWAIT) >= 0; ++i) {
        }
        k.targeted = true;
        ++k.generation;
        k.target = r.address;
        k.hasMac = r.hasMac != 0;
        std::memcpy(k.wokenMac, r.mac, 6);
        k.interfaceIndex = route.interfaceIndex;
        k.source = route.source;
        k.arpMacKnown = false;
    }
    answer->interfaceIndex = k.interfaceIndex;
    answer->source = k.source;
    answer->generation = k.generation;
    return 0;
}

int SendLink(Keeper& k, const unsigned char* frame, size_t length, uint16_t protocol, const unsigned char* to) {
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(protocol);
    link.sll_ifindex = k.interfaceIndex;
    link.sll_halen = 6;
    std::memcpy(link.sll_addr, to, 6);
    const ssize_t sent = sendto(k.link, frame, length, 0, reinterpret_cast<const sockaddr*>(&link), sizeof link);
    if (sent < 0) return errno;
    return sent == static_cast<ssize_t>(length) ? 0 : EIO;
}

int SendArp(Keeper& k) {
    if (!k.targeted) return ENOTCONN;
    // Ethernet to the broadcast, then: IPv4 over Ethernet, who has the target, tell our address.
    unsigned char frame[kEthernetBytes + 28] = {};
    std::memset(frame, 0xFF, 6);
    std::memcpy(frame + 6, k.ownMac, 6);
    frame[12] = ETH_P_ARP >> 8;
    frame[13] = ETH_P_ARP & 0xFF;
    const unsigned char arp[8] = {0, 1, 8, 0, 6, 4, 0, ARPOP_REQUEST};
    std::memcpy(frame + 14, arp, sizeof arp);
    std::memcpy(frame + 22, k.ownMac, 6);
    std::memcpy(frame + 28, &k.source, 4);
    std::memcpy(frame + 38, &k.target, 4);
    return SendLink(k, frame, sizeof frame, ETH_P_ARP, frame);
}

int SendFramedEcho(Keeper& k, const KeeperRequest& r) {
    if (!k.targeted) return ENOTCONN;
    // The woken MAC when there is one (an ARP answer from another MAC does not redirect it).
    if (!k.hasMac && !k.arpMacKnown) return EDESTADDRREQ;
    const unsigned char* to = k.hasMac ? k.wokenMac : k.arpMac;
    constexpr size_t kIpBytes = 20;
    unsigned char frame[kEthernetBytes + kIpBytes + kEchoRequestBytes] = {};
    std::memcpy(frame, to, 6);
    std::memcpy(frame + 6, k.ownMac, 6);
    frame[12] = ETH_P_IP >> 8;
    frame[13] = ETH_P_IP & 0xFF;
    unsigned char* ip = frame + kEthernetBytes;
    ip[0] = 0x45;
    const uint16_t total = kIpBytes + kEchoRequestBytes;
    ip[2] = total >> 8;
    ip[3] = total & 0xFF;
    ip[4] = static_cast<unsigned char>(r.seq >> 8);  // any identifier will do: it is never fragmented
    ip[5] = static_cast<unsigned char>(r.seq);
    ip[6] = 0x40;  // don't fragment
    ip[8] = 64;
    ip[9] = IPPROTO_ICMP;
    std::memcpy(ip + 12, &k.source, 4);
    std::memcpy(ip + 16, &k.target, 4);
    const uint16_t sum = InternetChecksum(ip, kIpBytes);
    ip[10] = static_cast<unsigned char>(sum >> 8);
    ip[11] = static_cast<unsigned char>(sum & 0xFF);
    EchoProbe probe;
    probe.address = k.target;
    probe.id = r.id;
    probe.seq = r.seq;
    std::memcpy(probe.payload, r.payload, sizeof probe.payload);
    BuildEchoRequest(probe, ip + kIpBytes);
    NoteEcho(k, k.target, r.id, r.seq);
    return SendLink(k, frame, sizeof frame, ETH_P_IP, to);
}

void PassLink(Keeper& k);

void Answer(Keeper& k, const KeeperRequest& r, size_t length) {
    // What reached the link before the ask goes before its answer (see KeeperSync).
    if (k.targeted) PassLink(k);
    KeeperAnswer answer;
    std::memcpy(&answer.number, &r.number, sizeof answer.number);
    int error = EINVAL;
    if (length == sizeof r && r.ask >= KeeperEcho && r.ask <= KeeperSync) {
        const bool sends = r.ask != KeeperTarget && r.ask != KeeperSync;
        if (sends && !WithinRate(k, r.ask)) {
            error = EBUSY;
        } else {
            switch (r.ask) {
            case KeeperEcho: error = SendEchoRequest(k, r); break;
            case KeeperMagic: error = SendMagic(k, r); break;
            case KeeperTarget: error = SetTarget(k, r, &answer); break;
            case KeeperArp: error = SendArp(k); break;
            case KeeperFramedEcho: error = SendFramedEcho(k, r); break;
            case KeeperSync: error = 0; break;
            default: break;
            }
        }
    }
    answer.error = error;
    if (send(k.command, &answer, sizeof answer, MSG_NOSIGNAL) < 0) {
        // The main process is gone; the next read tells.
    }
}

void PassIcmp(Keeper& k) {
    for (int i = 0; i < 64; ++i) {
        const ssize_t got = recv(k.icmp, icmpBuffer, 1500, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) continue;  // a pending error, now cleared
        const size_t count = std::min<size_t>(k.echoCount, Keeper::kEchoes);
        if (!AnswersAnEcho(icmpBuffer, static_cast<size_t>(got), k.echoes, count)) continue;
        // The kernel queues a frame on the link socket before its packet
        // reaches the ICMP socket: passed on first, the reply's own frame is
        // there when the main process asks which MAC it came from.
        if (k.targeted) PassLink(k);
        KeeperArrival head;
        head.arrivedNs = MonotonicNs();
        Push(k.icmpOut, head, icmpBuffer, static_cast<size_t>(got));
    }
}

void PassLink(Keeper& k) {
    for (int i = 0; i < 256; ++i) {
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = recvfrom(k.link, frameBuffer, kLinkKeptBytes, MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) return;
        if (!k.targeted || from.sll_pkttype == PACKET_OUTGOING || from.sll_ifindex != k.interfaceIndex) continue;
        const size_t length = std::min<size_t>(static_cast<size_t>(got), kLinkKeptBytes);
        // Only what the program reads of a frame goes back, never its bytes:
        // frames from a MAC the asker names may be other users' traffic.
        LinkTarget target;
        target.address = k.target;
        target.source = k.source;
        target.hasMac = k.hasMac;
        std::memcpy(target.mac, k.wokenMac, 6);
        const FrameFacts seen = ReadLinkFrame(frameBuffer, length, target);
        // The MAC the server's address answers ARP from, where no woken MAC is known.
        if (seen.arpFromServer) {
            k.arpMacKnown = true;
            std::memcpy(k.arpMac, seen.arpMac, 6);
        }
        if (!seen.fromWokenMac && !seen.arpFromServer && !seen.echoReply) continue;
        KeeperArrival head;
        head.arrivedNs = MonotonicNs();
        head.interfaceIndex = from.sll_ifindex;
        head.generation = k.generation;
        Push(k.linkOut, head, reinterpret_cast<const unsigned char*>(&seen), sizeof seen);
    }
}

void PassListen(Keeper& k) {
    for (int i = 0; i < 64; ++i) {
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = recvfrom(k.listen, frameBuffer, 65536, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                     &fromLength);
        if (got < 0) return;
        // What this machine sends itself is no arrival; listen mode shows only magic packets.
        if (from.sll_pkttype == PACKET_OUTGOING || !FrameCarriesMagic(frameBuffer, static_cast<size_t>(got))) continue;
        KeeperArrival head;
        head.arrivedNs = MonotonicNs();
        head.interfaceIndex = from.sll_ifindex;
        Push(k.listenOut, head, frameBuffer, static_cast<size_t>(got));
    }
}

// Closes every descriptor but `keep` (sorted, -1 entries first).
void CloseAllBut(int* keep, int count) {
    std::sort(keep, keep + count);
    unsigned from = 0;
    for (int i = 0; i < count; ++i) {
        if (keep[i] < 0) continue;
        const unsigned fd = static_cast<unsigned>(keep[i]);
        if (fd > from) syscall(SYS_close_range, from, fd - 1, 0);
        from = fd + 1;
    }
    syscall(SYS_close_range, from, ~0u, 0);
}

[[noreturn]] void RunKeeper(Keeper& k) {
    // Gone with the main process, even when it is killed; and if it is gone already, at once.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (getppid() != k.parent) _exit(0);
    // No process of the user may trace it or take its descriptors.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    prctl(PR_SET_NAME, "zf-socket-keep", 0, 0, 0);
    // Ctrl+C to the process group is for the main process, which ends
    // cleanly; the keeper ends after it.
    sigset_t stop;
    sigemptyset(&stop);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        sigaddset(&stop, signal);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    // Standard input and output too: a script that reads the program's
    // output sees its end when the main process ends.
    int keep[] = {k.command, k.icmp, k.udp, k.listen, k.link, k.icmpOut, k.linkOut, k.listenOut};
    CloseAllBut(keep, static_cast<int>(sizeof keep / sizeof keep[0]));
    alignas(8) static unsigned char request[sizeof(KeeperRequest) + 1];
    for (;;) {
        pollfd watch[4] = {{k.command, POLLIN, 0}, {k.icmp, POLLIN, 0}, {k.targeted ? k.link : -1, POLLIN, 0},
                           {k.listen, POLLIN, 0}};
        const int ready = poll(watch, 4, 1000);
        if (ready < 0 && errno != EINTR) _exit(1);
        if (getppid() != k.parent) _exit(0);
        if (ready <= 0) continue;
        if (watch[0].revents != 0) {
            const ssize_t got = recv(k.command, request, sizeof request, MSG_DONTWAIT | MSG_TRUNC);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) _exit(0);  // the main process is gone
            if (got > 0) {
                KeeperRequest r;
                std::memcpy(&r, request, std::min(sizeof r, static_cast<size_t>(got)));
                Answer(k, r, static_cast<size_t>(got));
            }
        }
        if (watch[2].revents != 0) PassLink(k);
        if (watch[1].revents != 0) PassIcmp(k);
        if (watch[3].revents != 0) PassListen(k);
    }
}

bool MakeChannel(int in, int pair[2]) {
    pair[0] = pair[1] = -1;
    if (in < 0) return true;
    return socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0;
}

}  // namespace

bool IsMagicPacket(const unsigned char* packet, size_t length) {
    if (length != 102 && length != 106 && length != 108) return false;
    for (size_t i = 0; i < 6; ++i)
        if (packet[i] != 0xFF) return false;
    for (size_t copy = 1; copy < 16; ++copy)
        if (std::memcmp(packet + 6, packet + 6 + 6 * copy, 6) != 0) return false;
    return true;
}

bool FrameCarriesMagic(const unsigned char* frame, size_t length) {
    MagicSpot spot;
    return FindMagicInFrame(frame, length, &spot);
}

bool AnswersAnEcho(const unsigned char* packet, size_t length, const KeeperEchoRecord* sent, size_t count) {
    if (length < 20 || (packet[0] >> 4) != 4 || packet[9] != IPPROTO_ICMP) return false;
    const size_t headerBytes = static_cast<size_t>(packet[0] & 0x0F) * 4;
    if (headerBytes < 20 || length < headerBytes + 8) return false;
    const unsigned char* icmp = packet + headerBytes;
    uint32_t from = 0;
    std::memcpy(&from, packet + 12, 4);
    const uint8_t type = icmp[0];
    if (type == 0 && icmp[1] == 0) {
        for (size_t i = 0; i < count; ++i)
            if (sent[i].address == from && sent[i].id == Read16(icmp + 4) && sent[i].seq == Read16(icmp + 6))
                return true;
        return false;
    }
    // Destination unreachable, source quench, time exceeded, parameter problem:
    // the quoted header and the first 8 bytes of our echo tie it to one.
    if (type != 3 && type != 4 && type != 11 && type != 12) return false;
    const unsigned char* quoted = icmp + 8;
    const size_t quotedLength = length - headerBytes - 8;
    if (quotedLength < 20 || (quoted[0] >> 4) != 4 || quoted[9] != IPPROTO_ICMP) return false;
    const size_t quotedHeader = static_cast<size_t>(quoted[0] & 0x0F) * 4;
    if (quotedHeader < 20 || quotedLength < quotedHeader + 8) return false;
    const unsigned char* echo = quoted + quotedHeader;
    if (echo[0] != 8) return false;
    uint32_t to = 0;
    std::memcpy(&to, quoted + 16, 4);
    for (size_t i = 0; i < count; ++i)
        if (sent[i].address == to && sent[i].id == Read16(echo + 4) && sent[i].seq == Read16(echo + 6)) return true;
    return false;
}

bool StartSocketKeeper(const KeeperSockets& sockets) {
    const int raw[] = {sockets.icmp, sockets.udp, sockets.listen, sockets.link};
    int command[2] = {-1, -1}, icmpPair[2], linkPair[2], listenPair[2];
    bool made = socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, command) == 0;
    made = MakeChannel(sockets.icmp, icmpPair) && made;
    made = MakeChannel(sockets.link, linkPair) && made;
    made = MakeChannel(sockets.listen, listenPair) && made;
    const pid_t parent = getpid();
    const pid_t pid = made ? fork() : -1;
    if (pid == 0) {
        Keeper k;
        k.parent = parent;
        k.command = command[1];
        k.icmp = sockets.icmp;
        k.udp = sockets.udp;
        k.listen = sockets.listen;
        k.link = sockets.link;
        k.icmpOut = icmpPair[1];
        k.linkOut = linkPair[1];
        k.listenOut = listenPair[1];
        k.lockLinkFilter = sockets.lockLinkFilter;
        RunKeeper(k);
    }
    // The main process never holds a raw or packet socket past this point.
    for (int fd : raw) CloseIfOpen(fd);
    for (int* pair : {command, icmpPair, linkPair, listenPair}) CloseIfOpen(pair[1]);
    if (pid < 0) {
        for (int* pair : {command, icmpPair, linkPair, listenPair}) CloseIfOpen(pair[0]);
        return false;
    }
    for (int fd : {icmpPair[0], linkPair[0], listenPair[0]})
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    keeperPid.store(pid);
    commandFd.store(command[0]);
    icmpChannel.store(icmpPair[0]);
    linkChannel.store(linkPair[0]);
    listenChannel.store(listenPair[0]);
    hasUdp.store(sockets.udp >= 0);
    return true;
}

void EndSocketKeeper() {
    {
        std::lock_guard<std::mutex> guard(askLock);
        CloseIfOpen(commandFd.exchange(-1));
    }
    CloseIfOpen(icmpChannel.exchange(-1));
    CloseIfOpen(linkChannel.exchange(-1));
    CloseIfOpen(listenChannel.exchange(-1));
    hasUdp.store(false);
    const int pid = keeperPid.exchange(-1);
    if (pid <= 0) return;
    // It ends on the end of its channel; the close of a packet socket takes the kernel some milliseconds.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(5000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int SocketKeeperPid() { return keeperPid.load(); }

bool KeeperHasIcmp() { return icmpChannel.load() >= 0; }
bool KeeperHasUdp() { return hasUdp.load(); }
bool KeeperHasListen() { return listenChannel.load() >= 0; }
bool KeeperHasLink() { return linkChannel.load() >= 0; }

int KeeperCommandChannel() { return commandFd.load(); }
int KeeperIcmpChannel() { return icmpChannel.load(); }
int KeeperLinkChannel() { return linkChannel.load(); }
int KeeperListenChannel() { return listenChannel.load(); }

bool AskKeeper(KeeperRequest request, KeeperAnswer* answer) {
    *answer = KeeperAnswer();
    answer->error = EPIPE;
    std::lock_guard<std::mutex> guard(askLock);
    const int fd = commandFd.load();
    if (fd < 0) return false;
    request.number = ++askNumber;
    if (send(fd, &request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request)) {
        ReapIfEnded();
        return false;
    }
    const int64_t deadline = MonotonicNs() + 1000000000;
    for (;;) {
        const int64_t left = deadline - MonotonicNs();
        if (left <= 0) return false;
        pollfd watch{fd, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(left / 1000000) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        KeeperAnswer got;
        const ssize_t length = recv(fd, &got, sizeof got, MSG_DONTWAIT);
        if (length < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (length <= 0) {
            ReapIfEnded();
            return false;
        }
        // A late answer to an ask that gave up waiting belongs to no one.
        if (length != static_cast<ssize_t>(sizeof got) || got.number != request.number) continue;
        *answer = got;
        return true;
    }
}

int KeeperSendEcho(const EchoProbe& probe) {
    KeeperRequest request;
    request.ask = KeeperEcho;
    request.address = probe.address;
    request.id = probe.id;
    request.seq = probe.seq;
    std::memcpy(request.payload, probe.payload, sizeof request.payload);
    KeeperAnswer answer;
    AskKeeper(request, &answer);
    return answer.error;
}

int KeeperSendMagic(const unsigned char* packet, int bytes, uint32_t destination, int interfaceIndex) {
    if (bytes < 0 || bytes > kKeeperMagicMost) return EINVAL;
    KeeperRequest request;
    request.ask = KeeperMagic;
    request.address = destination;
    request.interfaceIndex = interfaceIndex;
    request.magicBytes = static_cast<uint16_t>(bytes);
    std::memcpy(request.magic, packet, static_cast<size_t>(bytes));
    KeeperAnswer answer;
    AskKeeper(request, &answer);
    return answer.error;
}

int KeeperWatchLink(uint32_t address, const unsigned char* mac, KeeperAnswer* answer) {
    KeeperRequest request;
    request.ask = KeeperTarget;
    request.address = address;
    if (mac != nullptr) {
        request.hasMac = 1;
        std::memcpy(request.mac, mac, 6);
    }
    AskKeeper(request, answer);
    return answer->error;
}

int KeeperSendArp() {
    KeeperRequest request;
    request.ask = KeeperArp;
    KeeperAnswer answer;
    AskKeeper(request, &answer);
    return answer.error;
}

bool KeeperLinkSync() {
    KeeperRequest request;
    request.ask = KeeperSync;
    KeeperAnswer answer;
    return AskKeeper(request, &answer) && answer.error == 0;
}

int KeeperSendFramedEcho(const EchoProbe& probe) {
    KeeperRequest request;
    request.ask = KeeperFramedEcho;
    request.id = probe.id;
    request.seq = probe.seq;
    std::memcpy(request.payload, probe.payload, sizeof request.payload);
    KeeperAnswer answer;
    AskKeeper(request, &answer);
    return answer.error;
}
