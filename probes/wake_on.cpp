#include "probes/wake_on.h"

#include <errno.h>
// Before the kernel's headers, whose if.h then leaves these definitions to it.
#include <net/if.h>
#include <linux/ethtool_netlink.h>
#include <linux/genetlink.h>
#include <linux/if_arp.h>
#include <linux/wireless.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstring>

#include "probes/netlink.h"
namespace {

// The attributes of a nest.
void NestTable(const nlattr* nest, const nlattr** table, uint16_t types) {
    AttributeTable(mnl_attr_get_payload(nest), mnl_attr_get_payload_len(nest), table, types);
}

void ReadModes(const nlattr* modes, WakeOnFacts& facts) {
    // The first 32 bits of a compact bitset's words: the WAKE_* modes fit in one.
    const nlattr* set[ETHTOOL_A_BITSET_MAX + 1];
    NestTable(modes, set, ETHTOOL_A_BITSET_MAX + 1);
    if (set[ETHTOOL_A_BITSET_VALUE] != nullptr) {
        facts.active = AttributeU32(set[ETHTOOL_A_BITSET_VALUE]);
        // Without a mask (NOMASK) only the active bits are known.
        const nlattr* mask = set[ETHTOOL_A_BITSET_MASK];
        facts.supported = mask != nullptr ? AttributeU32(mask) : facts.active;
        return;
    }
    const nlattr* bits = set[ETHTOOL_A_BITSET_BITS];
    if (bits == nullptr) return;
    // One BIT nest per supported mode.
    const auto* first = static_cast<const unsigned char*>(mnl_attr_get_payload(bits));
    const auto* end = first + mnl_attr_get_payload_len(bits);
    for (auto* bit = reinterpret_cast<const nlattr*>(first);
         mnl_attr_ok(bit, static_cast<int>(end - reinterpret_cast<const unsigned char*>(bit))); bit = mnl_attr_next(bit)) {
        if (mnl_attr_get_type(bit) != ETHTOOL_A_BITSET_BITS_BIT) continue;
        const nlattr* fields[ETHTOOL_A_BITSET_BIT_MAX + 1];
        NestTable(bit, fields, ETHTOOL_A_BITSET_BIT_MAX + 1);
        const nlattr* index = fields[ETHTOOL_A_BITSET_BIT_INDEX];
        if (index == nullptr || AttributeU32(index) >= 32) continue;
        const uint32_t mask = uint32_t{1} << AttributeU32(index);
        facts.supported |= mask;
        if (fields[ETHTOOL_A_BITSET_BIT_VALUE] != nullptr) facts.active |= mask;
    }
}

// Sends one request and gives the datagram that answers it ("" on failure, errno set).
QByteArray Ask(int fd, const nlmsghdr* request) {
    alignas(nlmsghdr) unsigned char answer[16384];
    const ssize_t got = Exchange(fd, request, answer, sizeof answer, 8, [&](const unsigned char* bytes, size_t length) {
        return length >= sizeof(nlmsghdr) && reinterpret_cast<const nlmsghdr*>(bytes)->nlmsg_seq == request->nlmsg_seq;
    });
    if (got < 0) return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(answer), static_cast<qsizetype>(got));
}

// The id of the "ethtool" family, or 0 (errno set).
uint16_t EthtoolFamily(int fd) {
    NetlinkAsk ask;
    nlmsghdr* request = PutGenericAsk(&ask, 1, GENL_ID_CTRL, CTRL_CMD_GETFAMILY);
    mnl_attr_put_strz(request, CTRL_ATTR_FAMILY_NAME, "ethtool");
    const QByteArray answer = Ask(fd, request);
    int error = 0;
    const uint16_t family = ParseFamilyAnswer(answer, &error);
    if (family == 0) errno = error;
    return family;
}

}  // namespace

WakeOnFacts ParseWakeOnAnswer(const QByteArray& datagram, uint16_t familyId) {
    WakeOnFacts facts;
    bool decided = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(datagram.constData());
    ForEachMessage(bytes, static_cast<size_t>(datagram.size()),
                   [&](const nlmsghdr* header, const unsigned char* body, size_t bodyLength) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            int32_t code = 0;
            if (bodyLength < sizeof code) return false;
            std::memcpy(&code, body, sizeof code);
            if (code == 0) return true;  // an acknowledgement
            const int error = NetlinkErrno(code);
            if (error == 0) return false;  // no errno: a bad message
            facts.state = WakeOnRefused;
            facts.error = error;
            decided = true;
            return false;
        }
        if (header->nlmsg_type < NLMSG_MIN_TYPE || (familyId != 0 && header->nlmsg_type != familyId)) return true;
        if (bodyLength < GENL_HDRLEN) return false;
        if (reinterpret_cast<const genlmsghdr*>(body)->cmd != ETHTOOL_MSG_WOL_GET_REPLY) return true;
        const nlattr* top[ETHTOOL_A_WOL_MAX + 1];
        AttributeTable(body + GENL_HDRLEN, bodyLength - GENL_HDRLEN, top, ETHTOOL_A_WOL_MAX + 1);
        if (top[ETHTOOL_A_WOL_MODES] == nullptr) return false;
        if (top[ETHTOOL_A_WOL_HEADER] != nullptr) {
            const nlattr* fields[ETHTOOL_A_HEADER_MAX + 1];
            NestTable(top[ETHTOOL_A_WOL_HEADER], fields, ETHTOOL_A_HEADER_MAX + 1);
            if (const nlattr* name = fields[ETHTOOL_A_HEADER_DEV_NAME]) {
                const auto* text = static_cast<const char*>(mnl_attr_get_payload(name));
                facts.interfaceName = QString::fromLatin1(
                    text, static_cast<qsizetype>(strnlen(text, mnl_attr_get_payload_len(name))));
            }
        }
        ReadModes(top[ETHTOOL_A_WOL_MODES], facts);
        facts.state = WakeOnKnown;
        decided = true;
        return false;
    });
    if (!decided) facts.error = EBADMSG;
    return facts;
}

uint16_t ParseFamilyAnswer(const QByteArray& answer, int* error) {
    *error = EBADMSG;
    if (answer.size() < static_cast<qsizetype>(NLMSG_HDRLEN + GENL_HDRLEN)) return 0;
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer.constData());
    if (header->nlmsg_type == NLMSG_ERROR) {
        int32_t code = 0;
        std::memcpy(&code, mnl_nlmsg_get_payload(header), sizeof code);
        if (NetlinkErrno(code) != 0) *error = NetlinkErrno(code);
        return 0;
    }
    // The message as it claims to be, but never past the datagram.
    const size_t end = std::min<size_t>(header->nlmsg_len, static_cast<size_t>(answer.size()));
    if (end < NLMSG_HDRLEN + GENL_HDRLEN) return 0;
    const nlattr* attributes[CTRL_ATTR_MAX + 1];
    AttributeTable(answer.constData() + NLMSG_HDRLEN + GENL_HDRLEN, end - NLMSG_HDRLEN - GENL_HDRLEN, attributes,
                   CTRL_ATTR_MAX + 1);
    const nlattr* id = attributes[CTRL_ATTR_FAMILY_ID];
    uint16_t family = 0;
    if (id != nullptr && mnl_attr_get_payload_len(id) >= sizeof family)
        std::memcpy(&family, mnl_attr_get_payload(id), sizeof family);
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
    const int fd = OpenNetlink(NETLINK_GENERIC, 500);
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
    NetlinkAsk ask;
    nlmsghdr* request = PutGenericAsk(&ask, 2, family, ETHTOOL_MSG_WOL_GET);
    nlattr* header = mnl_attr_nest_start(request, ETHTOOL_A_WOL_HEADER);
    const QByteArray name = interfaceName.toLocal8Bit();
    if (!mnl_attr_put_strz_check(request, sizeof ask.bytes - 16, ETHTOOL_A_HEADER_DEV_NAME, name.constData())) {
        facts.error = ENAMETOOLONG;
        close(fd);
        return facts;
    }
    mnl_attr_put_u32(request, ETHTOOL_A_HEADER_FLAGS, ETHTOOL_FLAG_COMPACT_BITSETS);
    mnl_attr_nest_end(request, header);
    const QByteArray datagram = Ask(fd, request);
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
    // The socket is just a handle for the ioctls and sends nothing. Without it the loop does not
    // run and the list stays empty.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    for (const struct if_nameindex* n = names; fd >= 0 && n->if_index != 0; ++n) {
        LinkFacts link;
        link.name = QString::fromLocal8Bit(n->if_name);
        ifreq request{};
        std::strncpy(request.ifr_name, n->if_name, IFNAMSIZ - 1);
        if (ioctl(fd, SIOCGIFHWADDR, &request) == 0) {
            link.ethernet = request.ifr_hwaddr.sa_family == ARPHRD_ETHER;
            const auto* mac = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
            // An all-zero address counts as none. Each byte takes two hex digits, so 10 becomes
            // 0A.
            if (link.ethernet && std::any_of(mac, mac + 6, [](unsigned char b) { return b != 0; }))
                link.mac = QStringLiteral("%1:%2:%3:%4:%5:%6")
                               .arg(mac[0], 2, 16, QLatin1Char('0')).arg(mac[1], 2, 16, QLatin1Char('0'))
                               .arg(mac[2], 2, 16, QLatin1Char('0')).arg(mac[3], 2, 16, QLatin1Char('0'))
                               .arg(mac[4], 2, 16, QLatin1Char('0')).arg(mac[5], 2, 16, QLatin1Char('0'))
                               .toUpper();
        }
        // ifr_flags shares a union with ifr_hwaddr, so this call overwrites the address and must
        // come after it has been turned into text.
        if (ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
            link.up = (request.ifr_flags & IFF_UP) != 0;
            link.carrier = (request.ifr_flags & IFF_RUNNING) != 0;
        }
        iwreq wireless{};
        std::strncpy(wireless.ifr_name, n->if_name, IFNAMSIZ - 1);
        // The request for the wireless protocol name fails on a link without wireless extensions,
        // so its success is the test.
        link.wireless = ioctl(fd, SIOCGIWNAME, &wireless) == 0;
        links.append(link);
    }
    if (fd >= 0) close(fd);
    if_freenameindex(names);
    return links;
}
