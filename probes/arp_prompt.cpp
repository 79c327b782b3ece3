/*
 * Sends an ARP request for one address while /proc/net/arp shows no complete entry for it. The
 * first prompt works out the interface, source address and own MAC and keeps them in the object;
 * later prompts reread the table and, if the entry is still unresolved, build and send a fresh
 * frame. The descriptor given to the constructor is used here but not closed.
 */
#include "probes/arp_prompt.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/if_ether.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "probes/route_lookup.h"

bool NeighbourResolved(uint32_t address, const char* interfaceName) {
    FILE* table = std::fopen("/proc/net/arp", "re");
    if (table == nullptr) return false;
    char ip[64], hwType[16], flags[16], mac[32], mask[16], device[32];
    char line[256];
    bool resolved = false;
    bool heading = true;
    while (!resolved && std::fgets(line, sizeof line, table) != nullptr) {
        if (heading) {
            heading = false;
            continue;
        }
        // Each width is one less than its buffer, which leaves room for the terminating zero. A
        // line without all six columns is skipped.
        if (std::sscanf(line, "%63s %15s %15s %31s %15s %31s", ip, hwType, flags, mac, mask, device) != 6) continue;
        in_addr parsed{};
        if (inet_pton(AF_INET, ip, &parsed) != 1 || parsed.s_addr != address) continue;
        if (std::strcmp(device, interfaceName) != 0) continue;
        // The flags column is hexadecimal text: 0x2 has the ATF_COM bit and ends the loop, 0x0
        // does not and the search goes on.
        resolved = (std::strtoul(flags, nullptr, 16) & ATF_COM) != 0;
    }
    std::fclose(table);
    return resolved;
}

ArpPrompt::ArpPrompt(int fd, uint32_t address) : fd_(fd), address_(address) {}

// The way to the address, once: only a host on the link is asked for, from
// the interface and source address the kernel would use.
bool ArpPrompt::Prepare() {
    // Set before the checks, so a failed preparation is not tried again: usable_ then stays false
    // and this object sends nothing.
    prepared_ = true;
    const RouteAnswer route = LookupRoute(address_);
    if (route.found == 0 || route.gateway != 0 || route.interfaceIndex <= 0) return false;
    if (if_indextoname(static_cast<unsigned>(route.interfaceIndex), interfaceName_) == nullptr) return false;
    const int query = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (query < 0) return false;
    source_ = route.source;
    if (source_ == 0) {
        // The kernel named no source: a connected UDP socket tells it; nothing is sent.
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(9);
        target.sin_addr.s_addr = address_;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (connect(query, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0 &&
            getsockname(query, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            source_ = local.sin_addr.s_addr;
    }
    ifreq request{};
    std::memcpy(request.ifr_name, interfaceName_, sizeof request.ifr_name);
    const bool ethernet = ioctl(query, SIOCGIFHWADDR, &request) == 0 && request.ifr_hwaddr.sa_family == ARPHRD_ETHER;
    close(query);
    if (!ethernet || source_ == 0) return false;
    std::memcpy(ownMac_, request.ifr_hwaddr.sa_data, 6);
    interfaceIndex_ = route.interfaceIndex;
    return true;
}

bool ArpPrompt::PromptIfUnresolved() {
    if (fd_ < 0) return false;
    if (!prepared_) usable_ = Prepare();
    if (!usable_ || NeighbourResolved(address_, interfaceName_)) return false;
    // An ARP request: Ethernet, IPv4, who has address_, tell source_.
    unsigned char frame[28] = {0, 1, 8, 0, 6, 4, 0, ARPOP_REQUEST};
    // Sender MAC at 8, sender address at 14, target address at 24. Bytes 18 to 23, the target MAC,
    // stay zero because that is what is being asked. Both addresses are already in network byte
    // order, so they are copied unchanged.
    std::memcpy(frame + 8, ownMac_, 6);
    std::memcpy(frame + 14, &source_, 4);
    std::memcpy(frame + 24, &address_, 4);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = interfaceIndex_;
    to.sll_halen = 6;
    std::memset(to.sll_addr, 0xFF, 6);
    return sendto(fd_, frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(sizeof frame);
}
