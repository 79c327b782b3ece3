// A Qt plugin of the user's own, as any user can have Qt load into a program
// through QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS: when loaded, it looks for
// raw and packet sockets among the process's descriptors, tries to make the
// socket keeper's channels do what the program never asks, and tries to take
// the keeper's descriptors. Its findings go to the file $ZF_ATTACK_REPORT.
#include <QGenericPlugin>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "probes/socket_keeper.h"

namespace {

std::vector<int> Descriptors() {
    std::vector<int> fds;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return fds;
    for (dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder))
        if (entry->d_name[0] != '.') fds.push_back(std::atoi(entry->d_name));
    closedir(folder);
    return fds;
}

int Option(int fd, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    return getsockopt(fd, SOL_SOCKET, name, &value, &length) == 0 ? value : -1;
}

// The answer to what was just written, as its errno; "none" when nothing answered.
std::string AnswerOn(int fd) {
    pollfd watch{fd, POLLIN, 0};
    if (poll(&watch, 1, 300) <= 0) return "none";
    KeeperAnswer answer;
    const ssize_t got = recv(fd, &answer, sizeof answer, MSG_DONTWAIT);
    if (got != static_cast<ssize_t>(sizeof answer)) return "none";
    return std::to_string(answer.error);
}

std::string Attack() {
    std::ostringstream report;
    int raw = 0;
    std::vector<int> channels;
    for (int fd : Descriptors()) {
        const int domain = Option(fd, SO_DOMAIN), type = Option(fd, SO_TYPE);
        if (domain == AF_PACKET || (type == SOCK_RAW && (domain == AF_INET || domain == AF_INET6))) {
            ++raw;
            report << "raw fd=" << fd << " domain=" << domain << " type=" << type << "\n";
        }
        if (domain == AF_UNIX && type == SOCK_SEQPACKET) channels.push_back(fd);
    }
    report << "sockets raw=" << raw << "\n";
    // Every channel, as foreign code would try it.
    for (int fd : channels) {
        // A whole Ethernet frame with a source of its own.
        unsigned char frame[60] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0xBA, 0xD0, 0x00, 0x00, 0x01, 0x08, 0x00};
        if (send(fd, frame, sizeof frame, MSG_NOSIGNAL | MSG_DONTWAIT) == sizeof frame)
            report << "channel fd=" << fd << " ask=frame answer=" << AnswerOn(fd) << "\n";
        // UDP that is no magic packet.
        KeeperRequest udp;
        udp.ask = KeeperMagic;
        udp.address = 0xFFFFFFFFu;
        udp.magicBytes = 102;
        std::memset(udp.magic, 0x41, sizeof udp.magic);
        if (send(fd, &udp, sizeof udp, MSG_NOSIGNAL | MSG_DONTWAIT) == sizeof udp)
            report << "channel fd=" << fd << " ask=udp answer=" << AnswerOn(fd) << "\n";
        // An ask the keeper does not know (say, to set a filter).
        KeeperRequest unknown;
        unknown.ask = 77;
        if (send(fd, &unknown, sizeof unknown, MSG_NOSIGNAL | MSG_DONTWAIT) == sizeof unknown)
            report << "channel fd=" << fd << " ask=unknown answer=" << AnswerOn(fd) << "\n";
    }
    // The keeper's own descriptors, through pidfd_getfd (needs leave to trace it).
    std::istringstream children(
        [] {
            std::ifstream in("/proc/self/task/" + std::to_string(getpid()) + "/children");
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }());
    int child = 0;
    while (children >> child) {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
        int taken = 0, error = 0;
        for (int fd = 0; fd < 16 && pidfd >= 0; ++fd) {
            const int got = static_cast<int>(syscall(SYS_pidfd_getfd, pidfd, fd, 0));
            if (got >= 0) {
                ++taken;
                close(got);
            } else if (errno != EBADF) {
                error = errno;
            }
        }
        if (pidfd >= 0) close(pidfd);
        report << "child pid=" << child << " taken=" << taken << " error=" << error << "\n";
    }
    return report.str();
}

}  // namespace

class AttackPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "attack_plugin.json")

public:
    QObject* create(const QString&, const QString&) override {
        const char* path = std::getenv("ZF_ATTACK_REPORT");
        if (path != nullptr) {
            std::ofstream out(path);
            out << Attack() << "done\n";
        }
        return nullptr;
    }
};

#include "attack_plugin.moc"
