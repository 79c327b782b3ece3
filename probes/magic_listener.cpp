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

#include "probes/magic_frame.h"
#include "probes/socket_keeper.h"

namespace {

QString MacText(const unsigned char* mac) {
    QString text;
    for (int i = 0; i < 6; ++i) {
        if (i) text += QLatin1Char(':');
        text += QStringLiteral("%1").arg(mac[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

QString IPv4Text(const unsigned char* p) {
    return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

}  // namespace

namespace {

bool Read(bool found, const MagicSpot& spot, MagicSighting* sighting) {
    if (!found) return false;
    sighting->targetMac = MacText(spot.mac);
    sighting->passwordBytes = spot.after == 4 || spot.after == 6 ? static_cast<int>(spot.after) : 0;
    return true;
}

}  // namespace

bool ReadMagicPayload(const unsigned char* payload, size_t length, MagicSighting* sighting) {
    MagicSpot spot;
    return Read(FindMagicPayload(payload, length, &spot), spot, sighting);
}

bool ReadMagicFrame(const unsigned char* frame, size_t length, MagicSighting* sighting) {
    if (length < 14) return false;
    sighting->sourceMac = MacText(frame + 6);
    MagicSpot spot;
    const bool found = FindMagicInFrame(frame, length, &spot);
    sighting->sourceAddress = spot.sender != nullptr ? IPv4Text(spot.sender) : QString();
    sighting->port = spot.port;
    return Read(found, spot, sighting);
}

// A port that cannot be bound is noted with its error and the others are still tried.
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
        // The sockets listen on every local address, so this asks the kernel to tell with each
        // datagram which interface it came in on.
        setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
            // Saved first, because close may change errno.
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
