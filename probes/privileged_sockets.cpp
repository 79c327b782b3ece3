#include "probes/privileged_sockets.h"

#include <errno.h>
#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "probes/shared_icmp.h"

namespace {

std::atomic<SharedIcmpSocket*> sharedIcmp{nullptr};
std::atomic<int> sharedUdp{-1};
std::atomic<int> sharedPacket{-1};
std::atomic<int> sharedLink{-1};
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
// it only sends, so a filter that takes nothing keeps its queue empty.
void ReceiveNothing(int fd) {
    sock_filter none[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
    sock_fprog program{1, none};
    setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
}

// Every socket the run can need that needs CAP_NET_RAW, each kind once. A
// further kind is opened here too.
void OpenSockets(bool packetSocket, bool linkSocket) {
    if (packetSocket) {
        const int packet = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
        if (packet >= 0) sharedPacket.store(packet);
    }
    if (linkSocket) {
        const int link = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
        if (link >= 0) {
            ReceiveNothing(link);
            linkOpenings.fetch_add(1);
            sharedLink.store(link);
        }
    }
    // A ping socket needs no privilege and is what the workers take first.
    int ping = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (ping >= 0) {
        close(ping);
    } else {
        int icmp = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (icmp >= 0) {
            KeepOnlyEchoAnswers(icmp);
            sharedIcmp.store(new SharedIcmpSocket(icmp));
        }
    }
    int udp = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP);
    if (udp >= 0) {
        int on = 1;
        setsockopt(udp, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ReceiveNothing(udp);
        sharedUdp.store(udp);
    }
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

PrivilegedStart OpenPrivilegedSocketsThenDrop(bool packetSocket, bool linkSocket) {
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
    if (start.held) {
        OpenSockets(packetSocket, linkSocket);
        start.failure = DropNetRaw();
    }
    // Nothing this process starts may gain a privilege, held or not.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 && start.held && start.failure.empty())
        start.failure = Failed("setting no_new_privs", errno);
    if (start.held && start.failure.empty() && prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1)
        start.failure = "no_new_privs is not set";
    start.dropped = start.held && start.failure.empty();
    if (start.held && !start.dropped) ClosePrivilegedSockets();
    return start;
}

SharedIcmpSocket* SharedRawIcmp() { return sharedIcmp.load(); }

int SharedRawUdp() { return sharedUdp.load(); }

int SharedPacketSocket() { return sharedPacket.load(); }

int SharedLinkSocket(unsigned* opened) {
    if (opened != nullptr) *opened = linkOpenings.load();
    return sharedLink.load();
}

void ClosePrivilegedSockets() {
    delete sharedIcmp.exchange(nullptr);
    int udp = sharedUdp.exchange(-1);
    if (udp >= 0) close(udp);
    const int packet = sharedPacket.exchange(-1);
    if (packet >= 0) close(packet);
    const int link = sharedLink.exchange(-1);
    if (link >= 0) close(link);
}
