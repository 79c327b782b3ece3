#pragma once
// Asks of the kernel over netlink (rtnetlink's route and neighbour tables,
// generic netlink's families) and the reading of its answers, on libmnl's
// message and attribute helpers. Nothing here allocates: the socket keeper
// asks its routes after its fork, where it must not. For that reason the
// sockets are plain descriptors rather than libmnl's mnl_socket, which is
// allocated.
//
// An answer is read from a buffer of `length` bytes aligned to 4 (every
// buffer here and the kernel's own messages are); no byte past `length` is
// read, whatever the lengths inside claim.
#include <libmnl/libmnl.h>
#include <linux/netlink.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// An address of a family the kernel's tables know: AF_INET now (4 bytes,
// network order); AF_INET6 takes 16 bytes in the same place.
struct NetlinkAddress {
    int family = 0;
    unsigned char bytes[16] = {};
    size_t length() const;
    static NetlinkAddress IPv4(uint32_t address);
};

// Room for any ask built here.
struct NetlinkAsk {
    alignas(nlmsghdr) unsigned char bytes[256] = {};
    nlmsghdr* header() { return reinterpret_cast<nlmsghdr*>(bytes); }
};

// A netlink socket of `protocol` (NETLINK_ROUTE, NETLINK_GENERIC) in the
// calling thread's network namespace, its reads bounded to `boundMs` (0: not
// bounded), joined to the multicast `groups` when not 0; -1 on failure (errno).
int OpenNetlink(int protocol, int boundMs, unsigned groups = 0, int flags = 0);

// RTM_GETROUTE: the route to one address.
nlmsghdr* PutRouteAsk(NetlinkAsk* ask, uint32_t sequence, const NetlinkAddress& destination);
// RTM_GETNEIGH: the neighbour entry of one address on one interface.
nlmsghdr* PutNeighbourAsk(NetlinkAsk* ask, uint32_t sequence, int interfaceIndex, const NetlinkAddress& destination);
// A generic netlink command of family `type`; its attributes follow with mnl_attr_put*.
nlmsghdr* PutGenericAsk(NetlinkAsk* ask, uint32_t sequence, uint16_t type, uint8_t command);

// Sends the ask to the kernel whole; false (errno) when it did not go.
bool SendAsk(int fd, const nlmsghdr* ask);

// Sends `ask` and reads up to `datagrams` datagrams into `buffer` until
// `answers(buffer, length)` says one answers it; its length, or -1 when
// none came (errno; ETIMEDOUT when only other answers came).
template <typename Answers>
ssize_t Exchange(int fd, const nlmsghdr* ask, unsigned char* buffer, size_t size, int datagrams, Answers answers);

// Calls `each(message, payload, payloadLength)` for every whole message of a
// datagram, in turn, until it returns false.
template <typename Each>
void ForEachMessage(const unsigned char* bytes, size_t length, Each each);

// The attributes in [payload, payload + length) by type (flags cleared),
// the first of each type below `types`; the others nullptr.
void AttributeTable(const void* payload, size_t length, const nlattr** table, uint16_t types);

// A 32-bit payload (or the first 32 bits of a longer one); 0 when shorter.
uint32_t AttributeU32(const nlattr* attribute);

// The errno a netlink error message carries (the kernel sends it negated),
// or 0 when its field holds none.
int NetlinkErrno(int32_t error);

// ---- the templates ---------------------------------------------------------

ssize_t ReceiveDatagram(int fd, unsigned char* buffer, size_t size);

template <typename Answers>
ssize_t Exchange(int fd, const nlmsghdr* ask, unsigned char* buffer, size_t size, int datagrams, Answers answers) {
    if (!SendAsk(fd, ask)) return -1;
    for (int i = 0; i < datagrams; ++i) {
        const ssize_t got = ReceiveDatagram(fd, buffer, size);
        if (got < 0) return -1;
        if (answers(static_cast<const unsigned char*>(buffer), static_cast<size_t>(got))) return got;
    }
    errno = ETIMEDOUT;
    return -1;
}

template <typename Each>
void ForEachMessage(const unsigned char* bytes, size_t length, Each each) {
    int left = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
    // mnl_nlmsg_ok compares a length of 2^31 or more as negative: it fits
    // nothing, so the unsigned comparison too.
    for (auto* message = reinterpret_cast<const nlmsghdr*>(bytes);
         mnl_nlmsg_ok(message, left) && message->nlmsg_len <= static_cast<unsigned>(left);
         message = mnl_nlmsg_next(message, &left)) {
        const auto* payload = static_cast<const unsigned char*>(mnl_nlmsg_get_payload(message));
        if (!each(message, payload, static_cast<size_t>(message->nlmsg_len - MNL_NLMSG_HDRLEN))) return;
    }
}
