#include "probes/netlink.h"

#include <linux/genetlink.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

size_t NetlinkAddress::length() const { return family == AF_INET6 ? 16 : 4; }

NetlinkAddress NetlinkAddress::IPv4(uint32_t address) {
    NetlinkAddress value;
    value.family = AF_INET;
    std::memcpy(value.bytes, &address, sizeof address);
    return value;
}

int OpenNetlink(int protocol, int boundMs, unsigned groups, int flags) {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | flags, protocol);
    if (fd < 0) return -1;
    if (boundMs > 0) {
        // The kernel answers at once; the bound only guards against a lost reply.
        timeval bound{boundMs / 1000, (boundMs % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    }
    if (groups != 0) {
        sockaddr_nl joined{};
        joined.nl_family = AF_NETLINK;
        joined.nl_groups = groups;
        if (bind(fd, reinterpret_cast<sockaddr*>(&joined), sizeof joined) != 0) {
            const int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
    }
    return fd;
}

namespace {

nlmsghdr* StartAsk(NetlinkAsk* ask, uint32_t sequence, uint16_t type) {
    std::memset(ask->bytes, 0, sizeof ask->bytes);
    nlmsghdr* header = mnl_nlmsg_put_header(ask->bytes);
    header->nlmsg_type = type;
    header->nlmsg_flags = NLM_F_REQUEST;
    header->nlmsg_seq = sequence;
    return header;
}

}  // namespace

nlmsghdr* PutRouteAsk(NetlinkAsk* ask, uint32_t sequence, const NetlinkAddress& destination) {
    nlmsghdr* header = StartAsk(ask, sequence, RTM_GETROUTE);
    auto* route = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(header, sizeof(rtmsg)));
    route->rtm_family = static_cast<unsigned char>(destination.family);
    route->rtm_dst_len = static_cast<unsigned char>(destination.length() * 8);
    mnl_attr_put(header, RTA_DST, destination.length(), destination.bytes);
    return header;
}

nlmsghdr* PutNeighbourAsk(NetlinkAsk* ask, uint32_t sequence, int interfaceIndex, const NetlinkAddress& destination) {
    nlmsghdr* header = StartAsk(ask, sequence, RTM_GETNEIGH);
    auto* neighbour = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(header, sizeof(ndmsg)));
    neighbour->ndm_family = static_cast<unsigned char>(destination.family);
    neighbour->ndm_ifindex = interfaceIndex;
    mnl_attr_put(header, NDA_DST, destination.length(), destination.bytes);
    return header;
}

nlmsghdr* PutGenericAsk(NetlinkAsk* ask, uint32_t sequence, uint16_t type, uint8_t command) {
    nlmsghdr* header = StartAsk(ask, sequence, type);
    auto* generic = static_cast<genlmsghdr*>(mnl_nlmsg_put_extra_header(header, sizeof(genlmsghdr)));
    generic->cmd = command;
    generic->version = 1;
    return header;
}

bool SendAsk(int fd, const nlmsghdr* ask) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    const ssize_t sent = sendto(fd, ask, ask->nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    return sent == static_cast<ssize_t>(ask->nlmsg_len);
}

ssize_t ReceiveDatagram(int fd, unsigned char* buffer, size_t size) {
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t got = recv(fd, buffer, size, 0);
        if (got >= 0 || errno != EINTR) return got;
    }
    return -1;
}

namespace {

struct Table {
    const nlattr** slots;
    uint16_t types;
};

int KeepFirst(const nlattr* attribute, void* data) {
    auto* table = static_cast<Table*>(data);
    const uint16_t type = mnl_attr_get_type(attribute);
    if (type < table->types && table->slots[type] == nullptr) table->slots[type] = attribute;
    return MNL_CB_OK;
}

}  // namespace

void AttributeTable(const void* payload, size_t length, const nlattr** table, uint16_t types) {
    for (uint16_t i = 0; i < types; ++i) table[i] = nullptr;
    Table into{table, types};
    mnl_attr_parse_payload(payload, length, KeepFirst, &into);
}

uint32_t AttributeU32(const nlattr* attribute) {
    uint32_t value = 0;
    if (attribute != nullptr && mnl_attr_get_payload_len(attribute) >= sizeof value)
        std::memcpy(&value, mnl_attr_get_payload(attribute), sizeof value);
    return value;
}

int NetlinkErrno(int32_t error) { return error < 0 && error >= -4095 ? -error : 0; }
