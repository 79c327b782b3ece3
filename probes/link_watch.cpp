#include "probes/link_watch.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <netinet/if_ether.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "probes/interface_snapshot.h"
#include "probes/privileged_sockets.h"
#include "probes/route_lookup.h"

namespace {

constexpr int kEthernetBytes = 14;
constexpr unsigned kKeptBytes = 128;  // Ethernet, IPv4 with options, ICMP header

uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The filter: ARP whose sender is the server, an echo reply from the server,
// or any frame from the woken MAC; nothing else is queued.
void AttachTargetFilter(int fd, uint32_t address, bool hasMac, const unsigned char* mac) {
    const uint32_t server = ntohl(address);
    enum : uint8_t { kMacAt = 12, kAcceptAt = 16, kDropAt = 17 };
    auto to = [](int from, int label) { return static_cast<uint8_t>(label - from - 1); };
    uint32_t macHigh = 0, macLow = 0;
    if (hasMac) {
        macHigh = static_cast<uint32_t>(mac[0]) << 24 | mac[1] << 16 | mac[2] << 8 | mac[3];
        macLow = static_cast<uint32_t>(mac[4]) << 8 | mac[5];
    }
    sock_filter code[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_ARP, 0, 2),
        /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kEthernetBytes + 14),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, server, to(3, kAcceptAt), to(3, kMacAt)),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, to(4, kMacAt)),
        /* 5 */ BPF_STMT(BPF_LD | BPF_B | BPF_ABS, kEthernetBytes + 9),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_ICMP, 0, to(6, kMacAt)),
        /* 7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kEthernetBytes + 12),
        /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, server, 0, to(8, kMacAt)),
        /* 9 */ BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, kEthernetBytes),
        /* 10 */ BPF_STMT(BPF_LD | BPF_B | BPF_IND, kEthernetBytes),
        /* 11 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, to(11, kAcceptAt), to(11, kMacAt)),
        /* 12 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 6),
        /* 13 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, macHigh, 0, to(13, kDropAt)),
        /* 14 */ BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 10),
        /* 15 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, macLow, to(15, kAcceptAt), to(15, kDropAt)),
        /* 16 */ BPF_STMT(BPF_RET | BPF_K, kKeptBytes),
        /* 17 */ BPF_STMT(BPF_RET | BPF_K, 0),
    };
    if (!hasMac) code[kMacAt] = BPF_STMT(BPF_RET | BPF_K, 0);
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
}

}  // namespace

FrameFacts ReadLinkFrame(const unsigned char* frame, size_t length, const LinkTarget& target) {
    FrameFacts seen;
    if (length < kEthernetBytes) return seen;
    const uint16_t type = Read16(frame + 12);
    const unsigned char* body = frame + kEthernetBytes;
    const size_t bodyLength = length - kEthernetBytes;
    std::memcpy(seen.source, frame + 6, 6);
    if (target.hasMac && std::memcmp(frame + 6, target.mac, 6) == 0) {
        seen.fromWokenMac = true;
        // An ARP reply to us about another address than its own sender's is
        // an answer; a gratuitous one (sender and target the same) is not.
        const bool answer = type == ETH_P_ARP && bodyLength >= 28 && Read16(body + 6) == ARPOP_REPLY &&
                            std::memcmp(body + 24, &target.source, 4) == 0 && std::memcmp(body + 14, body + 24, 4) != 0;
        seen.unprompted = !answer;
    }
    if (type == ETH_P_ARP && bodyLength >= 28 && std::memcmp(body + 14, &target.address, 4) == 0) {
        seen.arpFromServer = true;
        std::memcpy(seen.arpMac, body + 8, 6);
        return seen;
    }
    if (type != ETH_P_IP || bodyLength < 20) return seen;
    const size_t headerLength = static_cast<size_t>(body[0] & 0x0F) * 4;
    if (headerLength < 20 || bodyLength < headerLength + 8 || body[9] != IPPROTO_ICMP) return seen;
    if (std::memcmp(body + 12, &target.address, 4) != 0) return seen;
    const unsigned char* icmp = body + headerLength;
    if (icmp[0] != 0) return seen;
    seen.echoReply = true;
    seen.id = Read16(icmp + 4);
    seen.seq = Read16(icmp + 6);
    return seen;
}

NeighbourKind ParseNeighbourAnswer(const unsigned char* bytes, size_t length, uint32_t sequence, bool* answered) {
    *answered = true;
    nlmsghdr header;
    if (length < sizeof header) return NeighbourUnknown;
    std::memcpy(&header, bytes, sizeof header);
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > length) return NeighbourUnknown;
    if (header.nlmsg_seq != sequence) {
        *answered = false;
        return NeighbourUnknown;
    }
    const unsigned char* body = bytes + NLMSG_HDRLEN;
    const size_t bodyLength = header.nlmsg_len - NLMSG_HDRLEN;
    if (header.nlmsg_type == NLMSG_ERROR) {
        nlmsgerr error;
        if (bodyLength < sizeof error) return NeighbourUnknown;
        std::memcpy(&error, body, sizeof error);
        return error.error == -ENOENT ? NeighbourNone : NeighbourUnknown;
    }
    if (header.nlmsg_type != RTM_NEWNEIGH || bodyLength < sizeof(ndmsg)) return NeighbourUnknown;
    ndmsg found;
    std::memcpy(&found, body, sizeof found);
    if ((found.ndm_state & NUD_INCOMPLETE) != 0) return NeighbourResolving;
    if ((found.ndm_state & (NUD_PERMANENT | NUD_NOARP | NUD_REACHABLE | NUD_PROBE | NUD_STALE | NUD_DELAY)) != 0)
        return NeighbourKnown;
    return NeighbourNone;
}

LinkWatch::LinkWatch(int fd, uint32_t address, const unsigned char* mac) : fd_(fd), address_(address) {
    if (mac != nullptr) {
        hasMac_ = true;
        std::memcpy(wokenMac_, mac, 6);
    }
    usable_ = fd_ >= 0 && Prepare();
    if (usable_) AttachFilter();
}

LinkWatch::~LinkWatch() {
    if (netlink_ >= 0) close(netlink_);
}

bool LinkWatch::SameTarget(uint32_t address, const unsigned char* mac) const {
    if (address != address_ || (mac != nullptr) != hasMac_) return false;
    return mac == nullptr || std::memcmp(mac, wokenMac_, 6) == 0;
}

// The way to the server, once: only a host on the link is watched, from the
// interface and source address the kernel would use.
bool LinkWatch::Prepare() {
    const RouteAnswer route = LookupRoute(address_);
    if (route.found == 0 || route.gateway != 0 || route.interfaceIndex <= 0) return false;
    source_ = SourceFor(route, address_);
    if (source_ == 0 || !EthernetAddressOf(route.interfaceIndex, ownMac_)) return false;
    interfaceIndex_ = route.interfaceIndex;
    netlink_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (netlink_ >= 0) {
        timeval bound{0, 100000};  // the kernel answers at once; never hang on it
        setsockopt(netlink_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    }
    return true;
}

void LinkWatch::AttachFilter() {
    AttachTargetFilter(fd_, address_, hasMac_, wokenMac_);
    // What an earlier filter let in is about another target.
    unsigned char frame[kKeptBytes];
    for (int i = 0; i < 1024 && recv(fd_, frame, sizeof frame, MSG_DONTWAIT) >= 0; ++i) {
    }
}

void LinkWatch::ReadFrame(const unsigned char* frame, size_t length, LinkFacts* facts) {
    LinkTarget target;
    target.address = address_;
    target.source = source_;
    target.hasMac = hasMac_;
    std::memcpy(target.mac, wokenMac_, 6);
    const FrameFacts seen = ReadLinkFrame(frame, length, target);
    if (seen.fromWokenMac) {
        facts->life = true;
        lifeCount_.fetch_add(1);
        if (seen.unprompted) facts->unprompted = true;
    }
    if (seen.arpFromServer) {
        facts->arpAnswered = true;
        arpMacKnown_ = true;
        std::memcpy(arpMac_, seen.arpMac, 6);
    }
    if (!seen.echoReply) return;
    Reply& reply = replies_[nextReply_++ % kReplies];
    reply.id = seen.id;
    reply.seq = seen.seq;
    std::memcpy(reply.mac, seen.source, 6);
    reply.used = true;
}

LinkFacts LinkWatch::Drain() {
    LinkFacts facts;
    if (!usable_) return facts;
    std::lock_guard<std::mutex> guard(lock_);
    unsigned char frame[kKeptBytes];
    // Bounded: a flood of matching frames cannot hold the caller here.
    for (int i = 0; i < 256; ++i) {
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = recvfrom(fd_, frame, sizeof frame, MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) break;
        if (from.sll_pkttype == PACKET_OUTGOING || from.sll_ifindex != interfaceIndex_) continue;
        const size_t length = static_cast<size_t>(got) < sizeof frame ? static_cast<size_t>(got) : sizeof frame;
        ReadFrame(frame, length, &facts);
    }
    return facts;
}

bool LinkWatch::ReplySource(uint16_t id, uint16_t seq, unsigned char mac[6]) {
    if (!usable_) return false;
    Drain();
    std::lock_guard<std::mutex> guard(lock_);
    for (const Reply& reply : replies_) {
        if (!reply.used || reply.id != id || reply.seq != seq) continue;
        std::memcpy(mac, reply.mac, 6);
        return true;
    }
    return false;
}

NeighbourKind LinkWatch::Neighbour() {
    if (!usable_ || netlink_ < 0) return NeighbourUnknown;
    std::lock_guard<std::mutex> guard(netlinkLock_);  // one ask and its answer at a time
    struct {
        nlmsghdr header;
        ndmsg neighbour;
        rtattr destinationAttribute;
        uint32_t destination;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = ++netlinkSeq_;
    request.neighbour.ndm_family = AF_INET;
    request.neighbour.ndm_ifindex = interfaceIndex_;
    request.destinationAttribute.rta_type = NDA_DST;
    request.destinationAttribute.rta_len = RTA_LENGTH(4);
    request.destination = address_;
    if (send(netlink_, &request, sizeof request, 0) != static_cast<ssize_t>(sizeof request)) return NeighbourUnknown;
    alignas(nlmsghdr) unsigned char answer[1024];
    for (int i = 0; i < 4; ++i) {
        const ssize_t got = recv(netlink_, answer, sizeof answer, 0);
        if (got < 0) return NeighbourUnknown;
        bool answered = false;
        const NeighbourKind kind = ParseNeighbourAnswer(answer, static_cast<size_t>(got), netlinkSeq_, &answered);
        if (answered) return kind;  // else a late answer to an earlier ask
    }
    return NeighbourUnknown;
}

bool LinkWatch::SendArpRequest() {
    if (!usable_) return false;
    // Ethernet to the broadcast, then: IPv4 over Ethernet, who has address_, tell source_.
    unsigned char frame[kEthernetBytes + 28] = {};
    std::memset(frame, 0xFF, 6);
    std::memcpy(frame + 6, ownMac_, 6);
    frame[12] = ETH_P_ARP >> 8;
    frame[13] = ETH_P_ARP & 0xFF;
    const unsigned char arp[8] = {0, 1, 8, 0, 6, 4, 0, ARPOP_REQUEST};
    std::memcpy(frame + 14, arp, sizeof arp);
    std::memcpy(frame + 22, ownMac_, 6);
    std::memcpy(frame + 28, &source_, 4);
    std::memcpy(frame + 38, &address_, 4);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = interfaceIndex_;
    to.sll_halen = 6;
    std::memset(to.sll_addr, 0xFF, 6);
    return sendto(fd_, frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(sizeof frame);
}

bool LinkWatch::SendFramedEcho(const EchoProbe& probe) {
    if (!usable_) return false;
    unsigned char to[6];
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!arpMacKnown_ && !hasMac_) return false;
        std::memcpy(to, arpMacKnown_ ? arpMac_ : wokenMac_, 6);
    }
    constexpr size_t kIpBytes = 20;
    unsigned char frame[kEthernetBytes + kIpBytes + kEchoRequestBytes] = {};
    std::memcpy(frame, to, 6);
    std::memcpy(frame + 6, ownMac_, 6);
    frame[12] = ETH_P_IP >> 8;
    frame[13] = ETH_P_IP & 0xFF;
    unsigned char* ip = frame + kEthernetBytes;
    ip[0] = 0x45;
    const uint16_t total = kIpBytes + kEchoRequestBytes;
    ip[2] = total >> 8;
    ip[3] = total & 0xFF;
    ip[4] = static_cast<unsigned char>(probe.seq >> 8);  // any identifier will do: it is never fragmented
    ip[5] = static_cast<unsigned char>(probe.seq);
    ip[6] = 0x40;  // don't fragment
    ip[8] = 64;
    ip[9] = IPPROTO_ICMP;
    std::memcpy(ip + 12, &source_, 4);
    std::memcpy(ip + 16, &address_, 4);
    const uint16_t sum = InternetChecksum(ip, kIpBytes);
    ip[10] = static_cast<unsigned char>(sum >> 8);
    ip[11] = static_cast<unsigned char>(sum & 0xFF);
    BuildEchoRequest(probe, ip + kIpBytes);
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_IP);
    link.sll_ifindex = interfaceIndex_;
    link.sll_halen = 6;
    std::memcpy(link.sll_addr, to, 6);
    return sendto(fd_, frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&link), sizeof link) ==
           static_cast<ssize_t>(sizeof frame);
}

std::shared_ptr<LinkWatch> WatchLinkFor(uint32_t address, const unsigned char* mac) {
    static std::mutex made;
    static std::shared_ptr<LinkWatch> current;
    static unsigned madeFor = 0;  // the socket's opening it was made on
    unsigned opened = 0;
    const int fd = SharedLinkSocket(&opened);
    if (fd < 0) return nullptr;
    std::lock_guard<std::mutex> guard(made);
    if (current == nullptr || opened != madeFor || !current->SameTarget(address, mac)) {
        current = std::make_shared<LinkWatch>(fd, address, mac);
        madeFor = opened;
    }
    return current;
}
