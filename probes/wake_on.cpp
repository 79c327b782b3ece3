#include "probes/wake_on.h"

#include <errno.h>
// Before the kernel's headers, whose if.h then leaves these definitions to it.
#include <net/if.h>
#include <linux/ethtool_netlink.h>
#include <linux/genetlink.h>
#include <linux/if_arp.h>
#include <linux/wireless.h>
#include <sys/ioctl.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kAttrHeader = sizeof(nlattr);

size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// One attribute inside a buffer: its type (flags cleared) and its payload.
struct Attr {
    uint16_t type = 0;
    const unsigned char* data = nullptr;
    size_t length = 0;
};

// The attributes in [begin, begin + length); stops at the first that does not fit.
QList<Attr> Attributes(const unsigned char* begin, size_t length) {
    QList<Attr> found;
    size_t at = 0;
    while (at + kAttrHeader <= length) {
        nlattr header;
        std::memcpy(&header, begin + at, sizeof header);
        if (header.nla_len < kAttrHeader || at + header.nla_len > length) break;
        Attr attr;
        attr.type = header.nla_type & NLA_TYPE_MASK;
        attr.data = begin + at + kAttrHeader;
        attr.length = header.nla_len - kAttrHeader;
        found.append(attr);
        at += Align4(header.nla_len);
    }
    return found;
}

const Attr* Find(const QList<Attr>& list, uint16_t type) {
    for (const Attr& a : list)
        if (a.type == type) return &a;
    return nullptr;
}

uint32_t U32(const Attr& a) {
    uint32_t v = 0;
    if (a.length >= sizeof v) std::memcpy(&v, a.data, sizeof v);
    return v;
}

// The first 32 bits of a compact bitset word array (the WAKE_* modes fit in one word).
uint32_t FirstWord(const Attr* a) { return a != nullptr ? U32(*a) : 0; }

void ReadModes(const Attr& modes, WakeOnFacts& facts) {
    const QList<Attr> set = Attributes(modes.data, modes.length);
    if (const Attr* value = Find(set, ETHTOOL_A_BITSET_VALUE)) {
        facts.active = FirstWord(value);
        // Without a mask (NOMASK) only the active bits are known.
        const Attr* mask = Find(set, ETHTOOL_A_BITSET_MASK);
        facts.supported = mask != nullptr ? FirstWord(mask) : facts.active;
        return;
    }
    const Attr* bits = Find(set, ETHTOOL_A_BITSET_BITS);
    if (bits == nullptr) return;
    for (const Attr& bit : Attributes(bits->data, bits->length)) {
        if (bit.type != ETHTOOL_A_BITSET_BITS_BIT) continue;
        const QList<Attr> fields = Attributes(bit.data, bit.length);
        const Attr* index = Find(fields, ETHTOOL_A_BITSET_BIT_INDEX);
        if (index == nullptr || U32(*index) >= 32) continue;
        const uint32_t mask = uint32_t{1} << U32(*index);
        facts.supported |= mask;
        if (Find(fields, ETHTOOL_A_BITSET_BIT_VALUE) != nullptr) facts.active |= mask;
    }
}

// A socket of the generic netlink bus with a receive bound.
int OpenGenericSocket() {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC);
    if (fd < 0) return -1;
    timeval bound{0, 500000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    return fd;
}

void PutAttr(QByteArray& out, uint16_t type, const void* data, size_t length) {
    nlattr header{static_cast<uint16_t>(kAttrHeader + length), type};
    out.append(reinterpret_cast<const char*>(&header), sizeof header);
    out.append(static_cast<const char*>(data), static_cast<qsizetype>(length));
    out.append(QByteArray(static_cast<qsizetype>(Align4(length) - length), '\0'));
}

// Sends one request and gives the datagram that answers it ("" on failure, errno set).
QByteArray Ask(int fd, uint16_t type, uint8_t command, const QByteArray& attributes, uint32_t seq) {
    QByteArray message(static_cast<qsizetype>(NLMSG_HDRLEN + GENL_HDRLEN), '\0');
    nlmsghdr header{};
    header.nlmsg_len = static_cast<uint32_t>(message.size() + attributes.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_REQUEST;
    header.nlmsg_seq = seq;
    std::memcpy(message.data(), &header, sizeof header);
    genlmsghdr genl{command, 1, 0};
    std::memcpy(message.data() + NLMSG_HDRLEN, &genl, sizeof genl);
    message += attributes;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, message.constData(), static_cast<size_t>(message.size()), 0,
               reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return QByteArray();
    QByteArray answer(16384, '\0');
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t got = recv(fd, answer.data(), static_cast<size_t>(answer.size()), 0);
        if (got < 0) return QByteArray();
        if (static_cast<size_t>(got) < sizeof(nlmsghdr)) continue;
        nlmsghdr reply;
        std::memcpy(&reply, answer.constData(), sizeof reply);
        if (reply.nlmsg_seq == seq) return answer.left(got);
    }
    errno = ETIMEDOUT;
    return QByteArray();
}

// The id of the "ethtool" family, or 0 (errno set).
uint16_t EthtoolFamily(int fd) {
    QByteArray name("ethtool");
    name.append('\0');
    QByteArray attrs;
    PutAttr(attrs, CTRL_ATTR_FAMILY_NAME, name.constData(), static_cast<size_t>(name.size()));
    const QByteArray answer = Ask(fd, GENL_ID_CTRL, CTRL_CMD_GETFAMILY, attrs, 1);
    int error = 0;
    const uint16_t family = ParseFamilyAnswer(answer, &error);
    if (family == 0) errno = error;
    return family;
}

// The errno that a netlink error message's `error` field carries (the kernel
// sends it negated), or 0 when the field holds none.
int NetlinkErrno(int32_t error) { return error < 0 && error >= -4095 ? -error : 0; }

}  // namespace

WakeOnFacts ParseWakeOnAnswer(const QByteArray& datagram, uint16_t familyId) {
    WakeOnFacts facts;
    const auto* bytes = reinterpret_cast<const unsigned char*>(datagram.constData());
    const size_t total = static_cast<size_t>(datagram.size());
    size_t at = 0;
    while (at + NLMSG_HDRLEN <= total) {
        nlmsghdr header;
        std::memcpy(&header, bytes + at, sizeof header);
        if (header.nlmsg_len < NLMSG_HDRLEN || at + header.nlmsg_len > total) break;
        const unsigned char* body = bytes + at + NLMSG_HDRLEN;
        const size_t bodyLength = header.nlmsg_len - NLMSG_HDRLEN;
        at += NLMSG_ALIGN(header.nlmsg_len);
        if (header.nlmsg_type == NLMSG_ERROR) {
            nlmsgerr err;
            if (bodyLength < sizeof err.error) break;
            std::memcpy(&err.error, body, sizeof err.error);
            if (err.error == 0) continue;  // an acknowledgement
            const int error = NetlinkErrno(err.error);
            if (error == 0) break;  // no errno: a bad message
            facts.state = WakeOnRefused;
            facts.error = error;
            return facts;
        }
        if (header.nlmsg_type < NLMSG_MIN_TYPE || (familyId != 0 && header.nlmsg_type != familyId)) continue;
        if (bodyLength < GENL_HDRLEN) break;
        genlmsghdr genl;
        std::memcpy(&genl, body, sizeof genl);
        if (genl.cmd != ETHTOOL_MSG_WOL_GET_REPLY) continue;
        const QList<Attr> top = Attributes(body + GENL_HDRLEN, bodyLength - GENL_HDRLEN);
        const Attr* modes = Find(top, ETHTOOL_A_WOL_MODES);
        if (modes == nullptr) break;
        if (const Attr* head = Find(top, ETHTOOL_A_WOL_HEADER)) {
            const QList<Attr> fields = Attributes(head->data, head->length);
            if (const Attr* name = Find(fields, ETHTOOL_A_HEADER_DEV_NAME))
                facts.interfaceName = QString::fromLatin1(reinterpret_cast<const char*>(name->data),
                                                          static_cast<qsizetype>(strnlen(
                                                              reinterpret_cast<const char*>(name->data), name->length)));
        }
        ReadModes(*modes, facts);
        facts.state = WakeOnKnown;
        return facts;
    }
    facts.error = EBADMSG;
    return facts;
}

uint16_t ParseFamilyAnswer(const QByteArray& answer, int* error) {
    *error = EBADMSG;
    if (answer.size() < static_cast<qsizetype>(NLMSG_HDRLEN + GENL_HDRLEN)) return 0;
    nlmsghdr header;
    std::memcpy(&header, answer.constData(), sizeof header);
    if (header.nlmsg_type == NLMSG_ERROR) {
        nlmsgerr err;
        if (answer.size() >= static_cast<qsizetype>(NLMSG_HDRLEN + sizeof err.error)) {
            std::memcpy(&err.error, answer.constData() + NLMSG_HDRLEN, sizeof err.error);
            if (NetlinkErrno(err.error) != 0) *error = NetlinkErrno(err.error);
        }
        return 0;
    }
    // The message as it claims to be, but never past the datagram.
    const size_t end = std::min<size_t>(header.nlmsg_len, static_cast<size_t>(answer.size()));
    if (end < NLMSG_HDRLEN + GENL_HDRLEN) return 0;
    const auto* begin = reinterpret_cast<const unsigned char*>(answer.constData()) + NLMSG_HDRLEN + GENL_HDRLEN;
    const QList<Attr> attributes = Attributes(begin, end - NLMSG_HDRLEN - GENL_HDRLEN);
    const Attr* id = Find(attributes, CTRL_ATTR_FAMILY_ID);
    uint16_t family = 0;
    if (id != nullptr && id->length >= sizeof family) std::memcpy(&family, id->data, sizeof family);
    *error = family == 0 ? ENOENT : 0;
    return family;
}

KernelWakeup ReadKernelWakeup(const QString& interfaceName, const QString& sysfsRoot) {
    // A name with a "/" would reach another file; the kernel allows none.
    if (interfaceName.isEmpty() || interfaceName.contains(u'/') || interfaceName.startsWith(u'.'))
        return KernelWakeupUnknown;
    QFile file(sysfsRoot + QStringLiteral("/class/net/") + interfaceName + QStringLiteral("/device/power/wakeup"));
    if (!file.open(QIODevice::ReadOnly)) return KernelWakeupUnknown;
    const QByteArray value = file.read(32).trimmed();
    if (value == "enabled") return KernelWakeupEnabled;
    if (value == "disabled") return KernelWakeupDisabled;
    return KernelWakeupUnknown;
}

namespace {

WakeOnFacts QueryWakeOnSetting(const QString& interfaceName, QByteArray* answer) {
    WakeOnFacts facts;
    facts.interfaceName = interfaceName;
    const int fd = OpenGenericSocket();
    if (fd < 0) {
        facts.error = errno;
        return facts;
    }
    const uint16_t family = EthtoolFamily(fd);
    if (family == 0) {
        facts.error = errno;
        close(fd);
        return facts;
    }
    QByteArray header;
    QByteArray name = interfaceName.toLocal8Bit();
    name.append('\0');
    PutAttr(header, ETHTOOL_A_HEADER_DEV_NAME, name.constData(), static_cast<size_t>(name.size()));
    const uint32_t flags = ETHTOOL_FLAG_COMPACT_BITSETS;
    PutAttr(header, ETHTOOL_A_HEADER_FLAGS, &flags, sizeof flags);
    QByteArray attrs;
    PutAttr(attrs, ETHTOOL_A_WOL_HEADER | NLA_F_NESTED, header.constData(), static_cast<size_t>(header.size()));
    const QByteArray datagram = Ask(fd, family, ETHTOOL_MSG_WOL_GET, attrs, 2);
    const int error = errno;
    close(fd);
    if (answer != nullptr) *answer = datagram;
    if (datagram.isEmpty()) {
        facts.error = error;
        return facts;
    }
    WakeOnFacts read = ParseWakeOnAnswer(datagram, family);
    if (read.interfaceName.isEmpty()) read.interfaceName = interfaceName;
    return read;
}

}  // namespace

WakeOnFacts QueryWakeOn(const QString& interfaceName, QByteArray* answer) {
    WakeOnFacts facts = QueryWakeOnSetting(interfaceName, answer);
    facts.kernelWakeup = ReadKernelWakeup(interfaceName);
    return facts;
}

QList<LinkFacts> MachineLinks() {
    // Through the kernel's interface list and ioctls rather than /sys, which
    // shows the links of the network namespace it was mounted in.
    QList<LinkFacts> links;
    struct if_nameindex* names = if_nameindex();
    if (names == nullptr) return links;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    for (const struct if_nameindex* n = names; fd >= 0 && n->if_index != 0; ++n) {
        LinkFacts link;
        link.name = QString::fromLocal8Bit(n->if_name);
        ifreq request{};
        std::strncpy(request.ifr_name, n->if_name, IFNAMSIZ - 1);
        if (ioctl(fd, SIOCGIFHWADDR, &request) == 0) {
            link.ethernet = request.ifr_hwaddr.sa_family == ARPHRD_ETHER;
            const auto* mac = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
            if (link.ethernet && std::any_of(mac, mac + 6, [](unsigned char b) { return b != 0; }))
                link.mac = QStringLiteral("%1:%2:%3:%4:%5:%6")
                               .arg(mac[0], 2, 16, QLatin1Char('0')).arg(mac[1], 2, 16, QLatin1Char('0'))
                               .arg(mac[2], 2, 16, QLatin1Char('0')).arg(mac[3], 2, 16, QLatin1Char('0'))
                               .arg(mac[4], 2, 16, QLatin1Char('0')).arg(mac[5], 2, 16, QLatin1Char('0'))
                               .toUpper();
        }
        if (ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
            link.up = (request.ifr_flags & IFF_UP) != 0;
            link.carrier = (request.ifr_flags & IFF_RUNNING) != 0;
        }
        iwreq wireless{};
        std::strncpy(wireless.ifr_name, n->if_name, IFNAMSIZ - 1);
        link.wireless = ioctl(fd, SIOCGIWNAME, &wireless) == 0;
        links.append(link);
    }
    if (fd >= 0) close(fd);
    if_freenameindex(names);
    return links;
}
