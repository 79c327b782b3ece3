/*
 * Tells whether a display name leads to a listening socket by connecting and closing again at
 * once. The X and Wayland functions turn the name into socket addresses and try them through two
 * helpers, one for Unix sockets and one for TCP on loopback, stopping at the first that listens.
 * No state is kept between calls.
 */
#include "probes/display_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// A listener that is only busy (a full backlog) still counts as listening.
bool UnixListens(const QByteArray& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const qsizetype offset = abstract ? 1 : 0;
    // One byte must remain for the zero that leads an abstract name or ends a file path. With
    // Linux's 108-byte sun_path, a file path may have 107 bytes and an abstract name 106.
    if (path.isEmpty() || path.size() + offset >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path + offset, path.constData(), static_cast<size_t>(path.size()));
    // The length delimits an abstract name, so a counted trailing zero would name a different
    // socket.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // errno is read before close, which could overwrite it.
    const bool listens = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 || errno == EAGAIN;
    close(fd);
    return listens;
}

// Loopback answers at once: a refusal or a completed handshake; the bound
// only covers a listener whose backlog is full.
bool LoopbackListens(int family, int port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        v6->sin6_addr = in6addr_loopback;
        length = sizeof *v6;
    }
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool listens = connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0;
    if (!listens && errno == EINPROGRESS) {
        pollfd watch{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // POLLOUT is also reported for a refused connection, so SO_ERROR has to tell the two
        // apart. Running out the 200 ms counts as not listening.
        listens = poll(&watch, 1, 200) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    close(fd);
    return listens;
}

}  // namespace

DisplayAnswer XServerAnswer(const QByteArray& display, const QByteArray& socketFolder) {
    // Splitting at the last colon leaves any earlier colons in the host part.
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0) return DisplayAnswer::Silent;
    const QByteArray host = display.left(colon);
    if (!host.isEmpty() && host != "unix") return DisplayAnswer::Unknown;
    QByteArray number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0) number.truncate(dot);
    bool ok = false;
    const int n = number.toInt(&ok);
    // The upper limit, 59535, keeps 6000 + n within the port range. toInt accepts a leading plus
    // sign, so that is refused separately. For example, ":1.0" has become "1" by now and gives X1
    // and port 6001.
    if (!ok || n < 0 || n > 65535 - 6000 || number.startsWith('+')) return DisplayAnswer::Silent;
    const QByteArray path = socketFolder + "/X" + QByteArray::number(n);
    if (UnixListens(path, true) || UnixListens(path, false)) return DisplayAnswer::Listens;
    if (LoopbackListens(AF_INET, 6000 + n) || LoopbackListens(AF_INET6, 6000 + n)) return DisplayAnswer::Listens;
    return DisplayAnswer::Silent;
}

DisplayAnswer WaylandAnswer(const QByteArray& display, const QByteArray& runtimeDir) {
    if (display.isEmpty()) return DisplayAnswer::Silent;
    if (display.startsWith('/')) return UnixListens(display, false) ? DisplayAnswer::Listens : DisplayAnswer::Silent;
    if (runtimeDir.isEmpty()) return DisplayAnswer::Silent;
    return UnixListens(runtimeDir + '/' + display, false) ? DisplayAnswer::Listens : DisplayAnswer::Silent;
}
