#include "probes/magic_packet.h"

#include <errno.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "common/hex_text.h"
#include "probes/address.h"
#include "probes/interface_snapshot.h"
#include "probes/privileged_sockets.h"
#include "probes/route_lookup.h"
#include "probes/socket_keeper.h"

static_assert(kWakePacketMostBytes <= kKeeperMagicMost, "the keeper takes every packet the program sends");

namespace {

// Source port, destination port, length and checksum, two bytes each.
constexpr int kUdpHeaderBytes = 8;

// A failed open leaves fd at -1 with errno still set, which SendOnce reads at once. Otherwise the
// receiver of this struct must close fd.
struct WakeSocket {
    int fd = -1;
    int raw = 0;   // 1: we write the UDP header ourselves
    int port = 0;  // destination port actually used
};

// Port 0 is refused for UDP sockets, so it needs a raw one; without
// CAP_NET_RAW (EPERM) the discard port carries the same bytes.
WakeSocket OpenWakeSocket(int port) {
    WakeSocket wake;
    wake.port = port;
    if (port == 0) {
        wake.fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP);
        wake.raw = wake.fd >= 0 ? 1 : 0;
        // Only a refusal for lack of permission leads to the ordinary socket. Any other failure,
        // such as running out of descriptors, goes back to the caller with its errno intact.
        if (wake.fd < 0 && errno != EPERM && errno != EACCES) return wake;
        if (wake.fd < 0) wake.port = kUnprivilegedWakePort;
    }
    // Reached with fd still -1 both for a nonzero port and for port 0 after the refusal; an open
    // raw socket is kept.
    if (wake.fd < 0) wake.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return wake;
}

// SO_BINDTODEVICE picks the interface; where it is refused (kernels before
// 5.7 without CAP_NET_RAW), binding to the interface's address makes Linux
// send a limited broadcast out of the interface that owns that address.
int BindToInterface(int fd, const BroadcastInterface& via) {
    QByteArray name = via.name.toLocal8Bit();
    if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(),
                   static_cast<socklen_t>(name.size())) == 0)
        return 0;
    // Binding to address 0 would succeed without selecting any interface, so the packet could
    // leave anywhere; report failure instead.
    if (via.address == 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = via.address;
    return bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
}

// The UDP header of a datagram written through a raw socket, then the
// packet; gives the datagram's length. Source port and checksum 0: both
// optional for UDP over IPv4.
size_t RawDatagram(const unsigned char* packet, int packetBytes, int port,
                   unsigned char datagram[kUdpHeaderBytes + kWakePacketMostBytes]) {
    const int udpBytes = kUdpHeaderBytes + packetBytes;
    std::memset(datagram, 0, kUdpHeaderBytes);
    // Network byte order, written by shifts so that the host's own order does not matter. The
    // length counts the header too: 102 payload bytes give 110, stored as 0x00 0x6E.
    datagram[2] = static_cast<unsigned char>(port >> 8);
    datagram[3] = static_cast<unsigned char>(port & 0xFF);
    datagram[4] = static_cast<unsigned char>(udpBytes >> 8);
    datagram[5] = static_cast<unsigned char>(udpBytes & 0xFF);
    std::memcpy(datagram + kUdpHeaderBytes, packet, static_cast<size_t>(packetBytes));
    return static_cast<size_t>(udpBytes);
}

// 0 when nothing went wrong on the way out (a pending error included), else an errno.
int PendingError(int fd) {
    int pending = 0;
    socklen_t pendingLength = sizeof pending;
    // Reading SO_ERROR also clears it, so an error taken here is not reported again by a later
    // call. If the query itself fails, that counts as no error.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &pendingLength) == 0 ? pending : 0;
}

// Port 0 through the keeper's raw UDP socket, which writes the UDP header
// itself. That socket is bound to no interface, so each datagram names its
// interface (by index) for the keeper to put in IP_PKTINFO.
int SendOnShared(const unsigned char* packet, int packetBytes, uint32_t destination,
                 const BroadcastInterface* via) {
    unsigned index = 0;
    if (via != nullptr) {
        index = InterfaceIndexOf(via->name);
        if (index == 0) return ENODEV;
    }
    return KeeperSendMagic(packet, packetBytes, destination, static_cast<int>(index));
}

// Gives 0 when the whole datagram went out, else an errno (or -1 for a short
// send); `usedPort` is the destination port it went (or would have gone) to.
int SendOnce(const unsigned char* packet, int packetBytes, uint32_t destination, int port,
             const BroadcastInterface* via, int* usedPort) {
    if (port == 0 && SharedRawUdp()) {
        *usedPort = 0;
        return SendOnShared(packet, packetBytes, destination, via);
    }
    WakeSocket wake = OpenWakeSocket(port);
    *usedPort = wake.port;
    if (wake.fd < 0) return errno;
    int failure = 0;
    int on = 1;
    if (setsockopt(wake.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) failure = errno;
    if (failure == 0 && via != nullptr && BindToInterface(wake.fd, *via) != 0) failure = errno;
    if (failure == 0) {
        unsigned char datagram[kUdpHeaderBytes + kWakePacketMostBytes] = {};
        size_t length = static_cast<size_t>(packetBytes);
        const unsigned char* out = packet;
        if (wake.raw) {
            length = RawDatagram(packet, packetBytes, wake.port, datagram);
            out = datagram;
        }
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(wake.raw ? 0 : wake.port));
        target.sin_addr.s_addr = destination;
        ssize_t sent = sendto(wake.fd, out, length, 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
        if (sent < 0) failure = errno;
        else if (sent != static_cast<ssize_t>(length)) failure = -1;
        if (failure == 0) failure = PendingError(wake.fd);
    }
    close(wake.fd);
    return failure;
}

// The pointer refers into `list` and is good only while that list lives unchanged; ChooseWakeRoute
// copies the entry before its list goes away.
const BroadcastInterface* FindInterface(const QList<BroadcastInterface>& list, const QString& name) {
    for (const BroadcastInterface& item : list) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

// The interfaces (with their addresses) that ChooseWakeInterfaces names.
QList<BroadcastInterface> ChooseWakeRoute(const IpAddress& serverAddress) {
    const QList<BroadcastInterface> usable = BroadcastInterfaces();
    if (serverAddress.family == FamilyIPv4) {
        RouteAnswer route = LookupRoute(serverAddress.PackedIPv4());
        QString name = route.found && route.type == RTN_UNICAST ? InterfaceName(route.interfaceIndex)
                                                                 : QString();
        if (const BroadcastInterface* via = FindInterface(usable, name)) return {*via};
    }
    if (const BroadcastInterface* via = FindInterface(usable, DefaultRouteInterface())) return {*via};
    return usable;
}

}  // namespace

void BuildMagicPacket(const MacAddress& mac, unsigned char buffer[kMagicBufferBytes]) {
    std::memset(buffer, 0, kMagicBufferBytes);
    std::memset(buffer, 0xFF, 6);
    for (int k = 1; k <= 16; ++k) std::memcpy(buffer + 6 * k, mac.bytes.data(), 6);
}

QStringList ChooseWakeInterfaces(const IpAddress& serverAddress) {
    QStringList names;
    for (const BroadcastInterface& item : ChooseWakeRoute(serverAddress)) names.append(item.name);
    return names;
}

int ParseWakePassword(const QString& text, QByteArray* bytes) {
    bytes->clear();
    unsigned char found[6];
    const int count = ReadHexPairs(text, u":-.", found, 6);
    // Five pairs, for example, are refused. `bytes` was cleared first, so a refusal leaves it
    // empty.
    if (count != 4 && count != 6) return 0;
    *bytes = QByteArray(reinterpret_cast<const char*>(found), count);
    return 1;
}

int BuildWakePacket(const MacAddress& mac, const QByteArray& password,
                    unsigned char packet[kWakePacketMostBytes]) {
    if (!password.isEmpty() && password.size() != 4 && password.size() != 6) return 0;
    unsigned char buffer[kMagicBufferBytes];
    BuildMagicPacket(mac, buffer);
    std::memset(packet, 0, kWakePacketMostBytes);
    std::memcpy(packet, buffer, kMagicPacketBytes);
    std::memcpy(packet + kMagicPacketBytes, password.constData(), static_cast<size_t>(password.size()));
    return kMagicPacketBytes + static_cast<int>(password.size());
}

WakeReport SendWakePacket(const WakeRequest& request) {
    WakeReport report;
    unsigned char packet[kWakePacketMostBytes];
    report.bytes = BuildWakePacket(request.mac, request.password, packet);
    if (report.bytes == 0) {
        report.passwordRefused = 1;
        return report;
    }
    // The sockets here are IPv4 ones: another family is refused before any opens.
    if (request.address.family != FamilyIPv4) {
        report.broadcastError = EAFNOSUPPORT;
        return report;
    }
    const uint32_t destination = request.address.PackedIPv4();
    const QList<BroadcastInterface> chosen = ChooseWakeRoute(request.serverAddress);
    int firstFailure = 0;
    for (const BroadcastInterface& via : chosen) {
        int failure = SendOnce(packet, report.bytes, destination, request.port, &via, &report.port);
        if (failure == 0) report.sent = 1;
        else if (firstFailure == 0) firstFailure = failure;
    }
    // No usable interface: let the kernel try, so that its errno names the cause.
    if (chosen.isEmpty()) {
        firstFailure = SendOnce(packet, report.bytes, destination, request.port, nullptr, &report.port);
        report.sent = firstFailure == 0 ? 1 : 0;
    }
    if (!report.sent) report.broadcastError = firstFailure;
    const IpAddress& also = request.alsoAddress;
    if (!also.typed.isEmpty()) {
        if (also.family != FamilyIPv4) {
            report.alsoNotIPv4 = 1;
        } else {
            int alsoPort = 0;
            report.alsoError = SendOnce(packet, report.bytes, also.PackedIPv4(), request.port, nullptr, &alsoPort);
            report.alsoSent = report.alsoError == 0 ? 1 : 0;
            if (report.alsoSent) report.port = alsoPort;
        }
    }
    if (report.alsoSent) report.sent = 1;
    return report;
}

int SendMagicPacketVia(const MacAddress& mac, const IpAddress& address, int port,
                       const IpAddress& serverAddress, int* error) {
    WakeRequest request;
    request.mac = mac;
    request.address = address;
    request.port = port;
    request.serverAddress = serverAddress;
    const WakeReport report = SendWakePacket(request);
    if (error != nullptr) *error = report.broadcastError;
    return report.sent;
}
