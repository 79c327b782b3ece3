#include "probes/magic_listener.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "probes/magic_packet.h"
#include "probes/socket_keeper.h"

namespace {

constexpr uint16_t kEtherWake = 0x0842;
constexpr uint16_t kEtherVlan = 0x8100;

QString MacText(const unsigned char* mac) {
    QString text;
    for (int i = 0; i < 6; ++i) {
        if (i) text += QLatin1Char(':');
        text += QStringLiteral("%1").arg(mac[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

QString IPv4Text(const unsigned char* p) {
    return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

}  // namespace

bool ReadMagicPayload(const unsigned char* payload, size_t length, MagicSighting* sighting) {
    for (size_t at = 0; at + kMagicPacketBytes <= length; ++at) {
        bool sync = true;
        for (size_t i = 0; i < 6 && sync; ++i) sync = payload[at + i] == 0xFF;
        if (!sync) continue;
        const unsigned char* mac = payload + at + 6;
        bool copies = true;
        for (size_t k = 1; k < 16 && copies; ++k) copies = std::memcmp(mac, mac + 6 * k, 6) == 0;
        if (!copies) continue;
        sighting->targetMac = MacText(mac);
        const size_t rest = length - at - kMagicPacketBytes;
        sighting->passwordBytes = rest == 4 || rest == 6 ? static_cast<int>(rest) : 0;
        return true;
    }
    return false;
}

bool ReadMagicFrame(const unsigned char* frame, size_t length, MagicSighting* sighting) {
    if (length < 14) return false;
    size_t at = 12;
    uint16_t type = Be16(frame + at);
    if (type == kEtherVlan && length >= 18) {
        at += 4;
        type = Be16(frame + at);
    }
    at += 2;
    sighting->sourceMac = MacText(frame + 6);
    if (type == kEtherWake) {
        sighting->port = -1;
        sighting->sourceAddress.clear();
        return ReadMagicPayload(frame + at, length - at, sighting);
    }
    if (type != ETH_P_IP || length < at + 20) return false;
    const unsigned char* ip = frame + at;
    const size_t headerBytes = static_cast<size_t>(ip[0] & 0x0F) * 4;
    const size_t total = Be16(ip + 2);
    // A later fragment has no UDP header; UDP only.
    if ((ip[0] >> 4) != 4 || headerBytes < 20 || ip[9] != IPPROTO_UDP || (Be16(ip + 6) & 0x1FFF) != 0) return false;
    const size_t end = std::min(length, at + total);
    if (at + headerBytes + 8 > end) return false;
    const unsigned char* udp = ip + headerBytes;
    sighting->sourceAddress = IPv4Text(ip + 12);
    sighting->port = Be16(udp + 2);
    const size_t payloadAt = at + headerBytes + 8;
    return ReadMagicPayload(frame + payloadAt, end - payloadAt, sighting);
}

MagicListener::MagicListener(int packetFd, const QList<int>& fallbackPorts) : packetFd_(packetFd) {
    if (packetFd_ >= 0) {
        plan_.packetSocket = true;
        return;
    }
    for (int port : fallbackPorts) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
            const int error = errno;
            close(fd);
            plan_.refusedPorts.append({port, error});
            continue;
        }
        udpFds_.append(fd);
        plan_.udpPorts.append(port);
    }
}

MagicListener::~MagicListener() {
    for (int fd : udpFds_) close(fd);
}

bool MagicListener::Wait(int waitMs, int wakeFd, QList<MagicSighting>* arrived) {
    std::vector<pollfd> fds;
    if (packetFd_ >= 0) fds.push_back({packetFd_, POLLIN, 0});
    for (int fd : udpFds_) fds.push_back({fd, POLLIN, 0});
    if (wakeFd >= 0) fds.push_back({wakeFd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), waitMs) <= 0) return true;
    // A keeper that is gone brings nothing more; its channel would only wake every wait.
    if (packetFd_ >= 0 && (fds.front().revents & (POLLHUP | POLLERR)) != 0 && (fds.front().revents & POLLIN) == 0)
        packetFd_ = -1;
    if (wakeFd >= 0 && (fds.back().revents & POLLIN)) return false;
    unsigned char buffer[65536];
    for (const pollfd& p : fds) {
        if (!(p.revents & POLLIN) || p.fd == wakeFd) continue;
        // Bounded: at most this many queued packets per wait.
        for (int taken = 0; taken < 64; ++taken) {
            MagicSighting sighting;
            if (p.fd == packetFd_) {
                // The keeper passes only arrived frames that carry a magic packet.
                KeeperArrival head;
                iovec parts[2] = {{&head, sizeof head}, {buffer, sizeof buffer}};
                msghdr message{};
                message.msg_iov = parts;
                message.msg_iovlen = 2;
                const ssize_t got = recvmsg(p.fd, &message, MSG_DONTWAIT);
                if (got <= 0) break;
                if (got < static_cast<ssize_t>(sizeof head)) continue;
                if (!ReadMagicFrame(buffer, static_cast<size_t>(got) - sizeof head, &sighting)) continue;
                char name[IF_NAMESIZE] = {};
                if (if_indextoname(static_cast<unsigned>(head.interfaceIndex), name)) sighting.interfaceName = QString::fromLocal8Bit(name);
            } else {
                sockaddr_in from{};
                char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
                iovec io{buffer, sizeof buffer};
                msghdr message{};
                message.msg_name = &from;
                message.msg_namelen = sizeof from;
                message.msg_iov = &io;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                const ssize_t got = recvmsg(p.fd, &message, 0);
                if (got < 0) break;
                if (!ReadMagicPayload(buffer, static_cast<size_t>(got), &sighting)) continue;
                sighting.sourceAddress = IPv4Text(reinterpret_cast<const unsigned char*>(&from.sin_addr));
                sockaddr_in local{};
                socklen_t localLength = sizeof local;
                getsockname(p.fd, reinterpret_cast<sockaddr*>(&local), &localLength);
                sighting.port = ntohs(local.sin_port);
                for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
                    in_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    char name[IF_NAMESIZE] = {};
                    if (if_indextoname(static_cast<unsigned>(info.ipi_ifindex), name)) sighting.interfaceName = QString::fromLocal8Bit(name);
                }
            }
            arrived->append(sighting);
        }
    }
    return true;
}
