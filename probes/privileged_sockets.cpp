#include "probes/privileged_sockets.h"

#include <errno.h>
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "probes/link_filter.h"
#include "probes/shared_icmp.h"
#include "probes/socket_keeper.h"

namespace {

std::atomic<SharedIcmpSocket*> sharedIcmp{nullptr};
std::atomic<unsigned> linkOpenings{0};

std::string Failed(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

bool NetRawIn(cap_t caps, cap_flag_t set) {
    cap_flag_value_t value = CAP_CLEAR;
    return cap_get_flag(caps, CAP_NET_RAW, set, &value) == 0 && value == CAP_SET;
}

// The echo replies and the error reports that may quote an echo; the rest of
// the host's ICMP never reaches the socket.
void KeepOnlyEchoAnswers(int fd) {
    icmp_filter filter{};
    filter.data = ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH) |
                    (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB));
    setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
}

// A raw UDP socket would get a copy of every UDP datagram the host receives;
// it only sends, so a filter that takes nothing keeps its queue empty. The
// link socket's is replaced by the server's filter later; the UDP socket's is
// locked for good. A socket the kernel refuses the filter for is closed (the
// run goes on without it) and `refused` takes the kernel's errno.
void ReceiveNothing(int* fd, bool lock, int* refused) {
    if (*fd < 0) return;
    sock_filter none[1];
    const int error = AttachFilterOrClose(fd, none, NothingFilterProgram(none));
    if (error != 0) {
        *refused = error;
        return;
    }
    int on = 1;
    if (lock) setsockopt(*fd, SOL_SOCKET, SO_LOCK_FILTER, &on, sizeof on);
}

// Every socket the run can need that needs CAP_NET_RAW, each kind once. A
// further kind is opened here too.
KeeperSockets OpenSockets(bool packetSocket, bool linkSocket, PrivilegedStart* start) {
    KeeperSockets sockets;
    if (packetSocket) sockets.listen = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
    if (linkSocket) {
        sockets.link = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
        ReceiveNothing(&sockets.link, false, &start->linkFilterError);
    }
    // A ping socket needs no privilege and is what the workers take first.
    int ping = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (ping >= 0) {
        close(ping);
    } else {
        sockets.icmp = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (sockets.icmp >= 0) KeepOnlyEchoAnswers(sockets.icmp);
    }
    sockets.udp = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP);
    if (sockets.udp >= 0) {
        int on = 1;
        setsockopt(sockets.udp, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ReceiveNothing(&sockets.udp, true, &start->udpFilterError);
    }
    return sockets;
}

void CloseSockets(const KeeperSockets& sockets) {
    for (int fd : {sockets.icmp, sockets.udp, sockets.listen, sockets.link})
        if (fd >= 0) close(fd);
}

// Clears CAP_NET_RAW from every set and reads the sets back; "" on success.
std::string DropNetRaw() {
    cap_t caps = cap_get_proc();
    if (caps == nullptr) return Failed("reading the capabilities", errno);
    const cap_value_t netRaw[] = {CAP_NET_RAW};
    std::string failure;
    if (cap_set_flag(caps, CAP_EFFECTIVE, 1, netRaw, CAP_CLEAR) != 0 ||
        cap_set_flag(caps, CAP_PERMITTED, 1, netRaw, CAP_CLEAR) != 0 ||
        cap_set_flag(caps, CAP_INHERITABLE, 1, netRaw, CAP_CLEAR) != 0 || cap_set_proc(caps) != 0)
        failure = Failed("dropping CAP_NET_RAW", errno);
    cap_free(caps);
    if (!failure.empty()) return failure;
    // Gone from the permitted set, it is gone from the ambient one; say so anyway.
    if (CAP_AMBIENT_SUPPORTED() && cap_get_ambient(CAP_NET_RAW) > 0 &&
        cap_set_ambient(CAP_NET_RAW, CAP_CLEAR) != 0)
        return Failed("dropping ambient CAP_NET_RAW", errno);
    caps = cap_get_proc();
    if (caps == nullptr) return Failed("reading the capabilities back", errno);
    bool left = NetRawIn(caps, CAP_EFFECTIVE) || NetRawIn(caps, CAP_PERMITTED) ||
                NetRawIn(caps, CAP_INHERITABLE);
    cap_free(caps);
    if (left || (CAP_AMBIENT_SUPPORTED() && cap_get_ambient(CAP_NET_RAW) > 0))
        return "CAP_NET_RAW is still held after dropping it";
    return std::string();
}

}  // namespace

PrivilegedStart OpenPrivilegedSocketsThenDrop(bool packetSocket, bool linkSocket,
                                              const std::function<bool()>& lockLinkFilter) {
    PrivilegedStart start;
    cap_t caps = cap_get_proc();
    if (caps != nullptr) {
        start.held = NetRawIn(caps, CAP_PERMITTED);
        // Permitted but not effective (a file with cap_net_raw+p): raised for the opening only.
        if (start.held && !NetRawIn(caps, CAP_EFFECTIVE)) {
            const cap_value_t netRaw[] = {CAP_NET_RAW};
            cap_set_flag(caps, CAP_EFFECTIVE, 1, netRaw, CAP_SET);
            cap_set_proc(caps);
        }
        cap_free(caps);
    }
    KeeperSockets sockets;
    if (start.held) {
        sockets = OpenSockets(packetSocket, linkSocket, &start);
        start.failure = DropNetRaw();
    }
    // Nothing this process starts may gain a privilege, held or not.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 && start.held && start.failure.empty())
        start.failure = Failed("setting no_new_privs", errno);
    if (start.held && start.failure.empty() && prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1)
        start.failure = "no_new_privs is not set";
    start.dropped = start.held && start.failure.empty();
    if (!start.dropped) {
        CloseSockets(sockets);
        return start;
    }
    // Without the capability now, and before anything else of the run: the
    // sockets go to the keeper, and this process keeps only its channels.
    const bool any = sockets.icmp >= 0 || sockets.udp >= 0 || sockets.listen >= 0 || sockets.link >= 0;
    sockets.lockLinkFilter = sockets.link < 0 || lockLinkFilter == nullptr || lockLinkFilter();
    if (any && StartSocketKeeper(sockets)) {
        start.keeper = SocketKeeperPid();
        if (KeeperHasLink()) linkOpenings.fetch_add(1);
        if (KeeperHasIcmp()) sharedIcmp.store(new SharedIcmpSocket(KeeperIcmpChannel()));
    }
    return start;
}

SharedIcmpSocket* SharedRawIcmp() { return sharedIcmp.load(); }

bool SharedRawUdp() { return KeeperHasUdp(); }

int SharedPacketSocket() { return KeeperListenChannel(); }

int SharedLinkSocket(unsigned* opened) {
    if (opened != nullptr) *opened = linkOpenings.load();
    return KeeperLinkChannel();
}

void ClosePrivilegedSockets() {
    delete sharedIcmp.exchange(nullptr);
    EndSocketKeeper();
}
