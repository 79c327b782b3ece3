#include "probes/interface_snapshot.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "probes/netlink.h"

InterfaceList::~InterfaceList() {
    if (list_ != nullptr) freeifaddrs(list_);
}

namespace {

std::atomic<unsigned> forks{0};

void CountFork() { forks.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

unsigned ForkGeneration() {
    static const bool counting = pthread_atfork(nullptr, nullptr, CountFork) == 0;
    (void)counting;
    return forks.load(std::memory_order_relaxed);
}

namespace {

// /proc/thread-self/ns of the thread that holds it, opened once: a name
// looked up below it costs half a walk from /proc. A child made by fork
// inherits the folder of its parent's thread, so it opens its own.
struct NamespaceFolder {
    unsigned generation = 0;
    int fd = -1;
    int Open() {
        if (fd >= 0 && generation == ForkGeneration()) return fd;
        if (fd >= 0) close(fd);
        generation = ForkGeneration();
        fd = open("/proc/thread-self/ns", O_PATH | O_DIRECTORY | O_CLOEXEC);
        return fd;
    }
    ~NamespaceFolder() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::string ThreadNetworkNamespace() {
    thread_local NamespaceFolder folder;
    const int fd = folder.Open();
    if (fd < 0) return std::string();
    char text[64];
    const ssize_t length = readlinkat(fd, "net", text, sizeof text);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof text)) return std::string();
    return std::string(text, static_cast<size_t>(length));
}

namespace {

// The last list of one namespace and the socket that hears its changes.
struct Watch {
    std::mutex lock;
    unsigned generation = 0;  // a child made by fork shares the parent's socket: it opens its own
    std::string space;  // the namespace the listener was opened in
    int listener = -1;
    std::shared_ptr<const InterfaceList> list;
};

// Never destroyed: detached helper threads may still ask while the process ends.
Watch& TheWatch() {
    static Watch* watch = new Watch;
    return *watch;
}

// Opened in the calling thread's namespace, which it then stays in.
int OpenListener() {
    return OpenNetlink(NETLINK_ROUTE, 0, RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR, SOCK_NONBLOCK);
}

// Reads all that the kernel announced; true when anything was (an overflow
// of the socket's queue, ENOBUFS, counts as a change too).
bool HeardChange(int fd) {
    bool changed = false;
    alignas(nlmsghdr) char buffer[8192];
    for (int i = 0; i < 4096; ++i) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            changed = true;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return changed;
        return true;  // ENOBUFS, or a socket that no longer works: ask afresh
    }
    return true;
}

std::shared_ptr<const InterfaceList> TakeList() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) list = nullptr;
    return std::make_shared<const InterfaceList>(list);
}

}  // namespace

std::shared_ptr<const InterfaceList> HeardInterfaces() {
    const std::string space = ThreadNetworkNamespace();
    if (space.empty()) return nullptr;
    Watch& watch = TheWatch();
    std::lock_guard<std::mutex> guard(watch.lock);
    if (watch.space != space || watch.listener < 0 || watch.generation != ForkGeneration()) {
        if (watch.listener >= 0) close(watch.listener);
        watch.list.reset();
        watch.listener = OpenListener();
        watch.generation = ForkGeneration();
        watch.space = watch.listener >= 0 ? space : std::string();
        if (watch.listener < 0) return nullptr;
    }
    // Emptied before the list is taken, so a change after it is heard next time.
    if (HeardChange(watch.listener)) watch.list.reset();
    if (!watch.list) {
        std::shared_ptr<const InterfaceList> fresh = TakeList();
        if (fresh->first() == nullptr) return nullptr;  // a failure is not kept
        watch.list = fresh;
    }
    return watch.list;
}

std::shared_ptr<const InterfaceList> CurrentInterfaces() {
    std::shared_ptr<const InterfaceList> heard = HeardInterfaces();
    return heard ? heard : TakeList();
}

namespace {

// The AF_PACKET entry of a link: every link has one, with the flags that
// SIOCGIFFLAGS gives and its index.
const sockaddr_ll* LinkOf(const ifaddrs* entry) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) return nullptr;
    return reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
}

}  // namespace

int InterfaceCarrier(const QString& name) {
    const std::shared_ptr<const InterfaceList> interfaces = CurrentInterfaces();
    const QByteArray wanted = name.toLocal8Bit();
    for (const ifaddrs* entry = interfaces->first(); entry != nullptr; entry = entry->ifa_next) {
        if (LinkOf(entry) == nullptr || std::strcmp(entry->ifa_name, wanted.constData()) != 0) continue;
        return (entry->ifa_flags & IFF_RUNNING) != 0 ? 1 : 0;
    }
    return -1;
}

QString InterfaceNameOf(int interfaceIndex) {
    if (interfaceIndex > 0) {
        if (const std::shared_ptr<const InterfaceList> heard = HeardInterfaces()) {
            for (const ifaddrs* entry = heard->first(); entry != nullptr; entry = entry->ifa_next) {
                const sockaddr_ll* link = LinkOf(entry);
                if (link != nullptr && link->sll_ifindex == interfaceIndex) return QString::fromLocal8Bit(entry->ifa_name);
            }
        }
    }
    char name[IF_NAMESIZE + 1] = {};
    if (interfaceIndex <= 0 || if_indextoname(static_cast<unsigned>(interfaceIndex), name) == nullptr)
        return QString();
    return QString::fromLocal8Bit(name);
}

bool EthernetAddressOf(int interfaceIndex, unsigned char mac[6]) {
    const std::shared_ptr<const InterfaceList> interfaces = CurrentInterfaces();
    for (const ifaddrs* entry = interfaces->first(); entry != nullptr; entry = entry->ifa_next) {
        const sockaddr_ll* link = LinkOf(entry);
        if (link == nullptr || link->sll_ifindex != interfaceIndex) continue;
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6) return false;
        std::memcpy(mac, link->sll_addr, 6);
        return true;
    }
    return false;
}

unsigned InterfaceIndexOf(const QString& name) {
    const QByteArray wanted = name.toLocal8Bit();
    if (const std::shared_ptr<const InterfaceList> heard = HeardInterfaces()) {
        for (const ifaddrs* entry = heard->first(); entry != nullptr; entry = entry->ifa_next) {
            const sockaddr_ll* link = LinkOf(entry);
            if (link != nullptr && std::strcmp(entry->ifa_name, wanted.constData()) == 0)
                return static_cast<unsigned>(link->sll_ifindex);
        }
    }
    return if_nametoindex(wanted.constData());
}
