#include "probes/address_role.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "probes/interface_snapshot.h"

namespace {

uint32_t AddressOf(const sockaddr* sa) {
    return sa != nullptr && sa->sa_family == AF_INET
               ? reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr
               : 0;
}

// The configured broadcast address, and the subnet's all-ones address, which
// the kernel treats as broadcast whether or not one was configured (only
// prefixes shorter than /31 have one).
bool IsBroadcastOf(const ifaddrs& entry, uint32_t address) {
    // ifa_broadaddr shares its place with a point-to-point peer's address.
    if ((entry.ifa_flags & IFF_BROADCAST) && AddressOf(entry.ifa_broadaddr) == address) return true;
    const uint32_t mask = ntohl(AddressOf(entry.ifa_netmask));
    if (mask == 0xFFFFFFFFu || mask == 0xFFFFFFFEu) return false;
    return (ntohl(AddressOf(entry.ifa_addr)) | ~mask) == ntohl(address);
}

}  // namespace

AddressRole RoleOfAddress(uint32_t address) {
    const uint32_t host = ntohl(address);
    if ((host >> 24) == 127) return AddressThisMachine;
    if (host == 0xFFFFFFFFu) return AddressBroadcast;
    const std::shared_ptr<const InterfaceList> interfaces = CurrentInterfaces();
    AddressRole role = AddressElsewhere;
    for (const ifaddrs* entry = interfaces->first(); entry != nullptr; entry = entry->ifa_next) {
        if (AddressOf(entry->ifa_addr) == 0 || !(entry->ifa_flags & IFF_UP)) continue;
        if (AddressOf(entry->ifa_addr) == address) {
            role = AddressThisMachine;
            break;
        }
        if (IsBroadcastOf(*entry, address)) role = AddressBroadcast;
    }
    return role;
}
