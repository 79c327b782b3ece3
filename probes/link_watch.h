#pragma once
// The server's own link, seen through the packet socket that the socket
// keeper holds (see socket_keeper.h). A sleeping NIC answers no ARP, and after hours of sleep this
// machine's neighbour entry for the server is gone: every echo the kernel
// takes then waits in it, and the kernel asks again only once a second. So
// the link watch asks for the server itself (ARP requests of its own, echoes
// framed straight to the woken MAC), tells when the waking host shows itself
// (any frame from its MAC: ARP, DHCP, neighbour discovery, mDNS; a reply to
// one of our echoes that came after it was given up, from any MAC), and which
// MAC an echo reply really came from. A filter in the kernel lets through
// only frames from the woken MAC, ARP from the server's address and echo
// replies from it, so nothing else wakes the program; the keeper sets it and
// sends the frames. Without the capability there is no socket and nothing of
// this.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/ip_address.h"
#include "common/mac_text.h"
#include "probes/echo_packet.h"

// What the frames read at one go showed.
struct LinkSigns {
    bool life = false;         // a frame from the woken MAC
    // one that the host sent of its own accord (anything but an answer to
    // our ARP request, which a NIC may give while its host sleeps): it is up
    bool unprompted = false;
    // ARP from the server's address: from the woken MAC (from any MAC when
    // none was given)
    bool arpAnswered = false;
    // ARP from the server's address from another MAC than the woken one: a
    // second card of the host, another host with its address, or a spoofer
    bool arpFromOther = false;
    unsigned char otherMac[6] = {};
};

// The kernel's neighbour entry for the server, as far as sending goes.
enum NeighbourKind {
    NeighbourUnknown = 0,   // the table could not be read
    NeighbourNone = 1,      // no entry, or a failed one: the kernel asks at once
    NeighbourResolving = 2, // the kernel asks once a second; echoes wait
    NeighbourKnown = 3,     // a MAC is there: echoes go straight out
};

// Whom the link watch watches for.
struct LinkTarget {
    uint32_t address = 0;  // the server, network byte order
    uint32_t source = 0;   // this machine's address towards it, network byte order
    bool hasMac = false;
    unsigned char mac[6] = {};  // the woken MAC, when hasMac
};

// What one frame read off the link shows.
struct FrameFacts {
    bool fromWokenMac = false;
    bool unprompted = false;       // from the woken MAC, and no answer to our ARP request
    bool arpFromServer = false;    // ARP whose sender is the server's address
    unsigned char arpMac[6] = {};  // that ARP's sender MAC
    bool echoReply = false;        // an ICMP echo reply from the server's address
    uint16_t id = 0, seq = 0;      // its identifier and sequence number, host order
    unsigned char source[6] = {};  // the frame's Ethernet source (with 14 bytes or more)
};

// An Ethernet frame of `length` bytes (cut to what the filter keeps); reads
// no byte past `length`.
FrameFacts ReadLinkFrame(const unsigned char* frame, size_t length, const LinkTarget& target);

// The answer to RTM_GETNEIGH ask `sequence`: its first message. `answered`
// is false only for a well-formed answer to another ask (a late one); a
// message too short for what its type needs is NeighbourUnknown.
NeighbourKind ParseNeighbourAnswer(const unsigned char* bytes, size_t length, uint32_t sequence, bool* answered);

class LinkWatch {
public:
    // `fd` the keeper's link channel; `address` in network byte order; `mac`
    // the woken MAC (6 bytes) or nullptr.
    LinkWatch(int fd, uint32_t address, const unsigned char* mac);
    ~LinkWatch();
    LinkWatch(const LinkWatch&) = delete;
    LinkWatch& operator=(const LinkWatch&) = delete;

    // On the link (no router between), Ethernet, the filter in place.
    bool usable() const { return usable_; }
    // Why the keeper gave no watch (0 when it did): EPERM for another server
    // under a locked filter, ENETUNREACH off the link, the kernel's errno of
    // a refused filter (the keeper then closes the link socket), ...
    int refusal() const { return refusal_; }
    int fd() const { return fd_; }  // readable when frames came
    uint32_t address() const { return address_; }
    bool SameTarget(uint32_t address, const unsigned char* mac) const;

    // Reads every frame waiting; any thread.
    LinkSigns Drain();
    // Signs of life read so far, by whichever thread read them: frames from
    // the woken MAC, and late replies to our echoes (see NoteEcho).
    uint32_t LifeCount() const { return lifeCount_.load(); }
    // One of our echoes to the server, given up at `lateFromNs` (monotonic):
    // its reply (by identifier and sequence number) coming then or later,
    // from whatever MAC, is one sign of life, as the host that sent it is up.
    // A reply from the woken MAC is one already; other programs' pings never
    // match.
    void NoteEcho(uint16_t id, uint16_t seq, int64_t lateFromNs);
    // The Ethernet source of the echo reply with this identifier and
    // sequence number, read off the link; false when none was seen.
    bool ReplySource(uint16_t id, uint16_t seq, unsigned char mac[6]);

    NeighbourKind Neighbour();
    // One ARP request for the server's address, broadcast on its link.
    bool SendArpRequest();
    // The echo in an IPv4 frame straight to the woken MAC, past the
    // neighbour table; without a woken MAC, to the MAC the server's address
    // last answered ARP from. An ARP answer can come from anyone on the
    // link, so it never takes the woken MAC's place.
    bool SendFramedEcho(const EchoProbe& probe);
    // The last MAC other than the woken one that answered ARP for the
    // server's address; false when none did.
    bool OtherArpSource(unsigned char mac[6]);

private:
    bool Prepare();
    void TakeFrame(const FrameFacts& seen, int64_t arrivedNs, LinkSigns* facts);
    void TakeReplyToOurs(const FrameFacts& seen, int64_t arrivedNs);

    int fd_;
    uint32_t address_;
    bool hasMac_ = false;
    unsigned char wokenMac_[6] = {};
    bool usable_ = false;
    int refusal_ = 0;
    int interfaceIndex_ = 0;
    uint32_t source_ = 0;
    uint32_t generation_ = 0;  // the keeper's count of targets, carried by their frames
    std::mutex netlinkLock_;
    int netlink_ = -1;
    uint32_t netlinkSeq_ = 0;

    std::atomic<uint32_t> lifeCount_{0};
    std::mutex lock_;  // the fields below and the reading of the socket
    bool arpMacKnown_ = false;
    unsigned char arpMac_[6] = {};
    bool otherArpKnown_ = false;
    unsigned char otherArpMac_[6] = {};
    struct Reply {
        uint16_t id = 0, seq = 0;
        unsigned char mac[6] = {};
        bool used = false;
    };
    static constexpr int kReplies = 16;
    Reply replies_[kReplies];
    unsigned nextReply_ = 0;
    struct OurEcho {
        uint16_t id = 0, seq = 0;
        int64_t lateFromNs = 0;
        bool waiting = false;  // no reply to it seen yet
    };
    static constexpr int kOurEchoes = 16;
    OurEcho ourEchoes_[kOurEchoes];
    unsigned nextOurEcho_ = 0;
};

// The process's one link watch for this server and MAC: made (and the
// socket's filter set for them) at the first ask, the same one after; a new
// server or MAC makes a new one. A MAC that is no device's watches for no
// MAC. nullptr without the packet socket, and for a server that is not IPv4.
std::shared_ptr<LinkWatch> WatchLinkFor(const IpAddress& address, const MacAddress& mac);
