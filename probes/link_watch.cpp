#include "probes/link_watch.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <netinet/if_ether.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "probes/netlink.h"
#include "probes/privileged_sockets.h"
#include "probes/socket_keeper.h"

namespace {

constexpr int kEthernetBytes = 14;

// Big-endian, as on the wire: the bytes 08 06 give 0x0806, which compares directly with ETH_P_ARP.
uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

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
    NeighbourKind kind = NeighbourUnknown;
    // The first message alone; one that does not fit is no answer that can be read.
    ForEachMessage(bytes, length, [&](const nlmsghdr* header, const unsigned char* body, size_t bodyLength) {
        if (header->nlmsg_seq != sequence) {
            *answered = false;
        } else if (header->nlmsg_type == NLMSG_ERROR) {
            if (bodyLength >= sizeof(nlmsgerr) && reinterpret_cast<const nlmsgerr*>(body)->error == -ENOENT)
                kind = NeighbourNone;
        } else if (header->nlmsg_type == RTM_NEWNEIGH && bodyLength >= sizeof(ndmsg)) {
            const uint16_t state = reinterpret_cast<const ndmsg*>(body)->ndm_state;
            if ((state & NUD_INCOMPLETE) != 0)
                kind = NeighbourResolving;
            else if ((state & (NUD_PERMANENT | NUD_NOARP | NUD_REACHABLE | NUD_PROBE | NUD_STALE | NUD_DELAY)) != 0)
                kind = NeighbourKnown;
            else
                kind = NeighbourNone;
        }
        return false;
    });
    return kind;
}

LinkWatch::LinkWatch(int fd, uint32_t address, const unsigned char* mac) : fd_(fd), address_(address) {
    if (mac != nullptr) {
        hasMac_ = true;
        std::memcpy(wokenMac_, mac, 6);
    }
    usable_ = fd_ >= 0 && Prepare();
}

// Closes only the socket opened by Prepare; fd_ was handed in and stays open.
LinkWatch::~LinkWatch() {
    if (netlink_ >= 0) close(netlink_);
}

// A watch without a MAC matches only an ask without one, because the filter differs between the
// two cases.
bool LinkWatch::SameTarget(uint32_t address, const unsigned char* mac) const {
    if (address != address_ || (mac != nullptr) != hasMac_) return false;
    return mac == nullptr || std::memcmp(mac, wokenMac_, 6) == 0;
}

// The keeper sets its filter for the server and finds the way there: only a
// host on the link is watched, from the interface and source address the
// kernel would use. Refused (another server in a locked filter, no route on
// the link, a failed attach): no watch.
bool LinkWatch::Prepare() {
    KeeperAnswer answer;
    refusal_ = KeeperWatchLink(address_, hasMac_ ? wokenMac_ : nullptr, &answer);
    if (refusal_ != 0) return false;
    interfaceIndex_ = answer.interfaceIndex;
    source_ = answer.source;
    generation_ = answer.generation;
    netlink_ = OpenNetlink(NETLINK_ROUTE, 100);  // the kernel answers at once; never hang on it
    return true;
}

void LinkWatch::TakeFrame(const FrameFacts& seen, int64_t arrivedNs, LinkSigns* facts) {
    if (seen.fromWokenMac) {
        facts->life = true;
        lifeCount_.fetch_add(1);
        if (seen.unprompted) facts->unprompted = true;
    }
    if (seen.arpFromServer) {
        if (hasMac_ && std::memcmp(seen.arpMac, wokenMac_, 6) != 0) {
            facts->arpFromOther = true;
            std::memcpy(facts->otherMac, seen.arpMac, 6);
            otherArpKnown_ = true;
            std::memcpy(otherArpMac_, seen.arpMac, 6);
            return;
        }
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
    TakeReplyToOurs(seen, arrivedNs);
}

// The first reply to each of our echoes settles it; a late one is a sign of
// life unless its frame counted already.
void LinkWatch::TakeReplyToOurs(const FrameFacts& seen, int64_t arrivedNs) {
    for (OurEcho& echo : ourEchoes_) {
        if (!echo.waiting || echo.id != seen.id || echo.seq != seen.seq) continue;
        echo.waiting = false;
        if (arrivedNs >= echo.lateFromNs && !seen.fromWokenMac) lifeCount_.fetch_add(1);
        return;
    }
}

void LinkWatch::NoteEcho(uint16_t id, uint16_t seq, int64_t lateFromNs) {
    if (!usable_) return;
    std::lock_guard<std::mutex> guard(lock_);
    OurEcho& echo = ourEchoes_[nextOurEcho_++ % kOurEchoes];
    echo.id = id;
    echo.seq = seq;
    echo.lateFromNs = lateFromNs;
    echo.waiting = true;
}

LinkSigns LinkWatch::Drain() {
    LinkSigns facts;
    if (!usable_) return facts;
    std::lock_guard<std::mutex> guard(lock_);
    // Bounded: a flood of matching frames cannot hold the caller here.
    for (int i = 0; i < 256; ++i) {
        KeeperArrival head;
        FrameFacts seen;
        iovec parts[2] = {{&head, sizeof head}, {&seen, sizeof seen}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = 2;
        const ssize_t got = recvmsg(fd_, &message, MSG_DONTWAIT);
        if (got <= 0) break;
        // The keeper has dropped what this machine sent and other interfaces' frames,
        // and read the rest; a frame that passed an earlier target's filter is
        // about another server.
        if (got != static_cast<ssize_t>(sizeof head + sizeof seen) || head.generation != generation_) continue;
        TakeFrame(seen, head.arrivedNs, &facts);
    }
    return facts;
}

bool LinkWatch::ReplySource(uint16_t id, uint16_t seq, unsigned char mac[6]) {
    if (!usable_) return false;
    // The reply's frame reached the link before its packet reached the echo's
    // socket; if the keeper has not passed it on yet, it does before it answers.
    for (int turn = 0; turn < 2; ++turn) {
        if (turn == 1 && !KeeperLinkSync()) break;
        Drain();
        std::lock_guard<std::mutex> guard(lock_);
        for (const Reply& reply : replies_) {
            if (!reply.used || reply.id != id || reply.seq != seq) continue;
            std::memcpy(mac, reply.mac, 6);
            return true;
        }
    }
    return false;
}

bool LinkWatch::OtherArpSource(unsigned char mac[6]) {
    if (!usable_) return false;
    std::lock_guard<std::mutex> guard(lock_);
    if (!otherArpKnown_) return false;
    std::memcpy(mac, otherArpMac_, 6);
    return true;
}

NeighbourKind LinkWatch::Neighbour() {
    if (!usable_ || netlink_ < 0) return NeighbourUnknown;
    std::lock_guard<std::mutex> guard(netlinkLock_);  // one ask and its answer at a time
    NetlinkAsk ask;
    const uint32_t sequence = ++netlinkSeq_;
    alignas(nlmsghdr) unsigned char answer[1024];
    NeighbourKind kind = NeighbourUnknown;
    // Up to four datagrams: a late answer to an earlier ask is passed over.
    Exchange(netlink_, PutNeighbourAsk(&ask, sequence, interfaceIndex_, NetlinkAddress::IPv4(address_)), answer,
             sizeof answer, 4, [&](const unsigned char* bytes, size_t length) {
                 bool answered = false;
                 kind = ParseNeighbourAnswer(bytes, length, sequence, &answered);
                 return answered;
             });
    return kind;
}

bool LinkWatch::SendArpRequest() { return usable_ && KeeperSendArp() == 0; }

bool LinkWatch::SendFramedEcho(const EchoProbe& probe) { return usable_ && KeeperSendFramedEcho(probe) == 0; }

std::shared_ptr<LinkWatch> WatchLinkFor(const IpAddress& server, const MacAddress& woken) {
    if (server.family != FamilyIPv4) return nullptr;
    const uint32_t address = server.PackedIPv4();
    const unsigned char* mac = woken.IsDevice() ? woken.bytes.data() : nullptr;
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
