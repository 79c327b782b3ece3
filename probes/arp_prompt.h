#pragma once
// Quick mode's own ARP requests. A woken host is reached only once this
// machine knows its MAC; while the neighbour entry is not resolved, every
// echo waits in it, and the kernel asks again only once a second. An ARP
// request of our own each echo turn lets the host's first answer through
// within a turn. Needs the send-only packet socket of the privileged start;
// without it nothing is sent.
#include <cstdint>

class ArpPrompt {
public:
    // `address` in network byte order; `fd` the shared ARP socket, or -1.
    ArpPrompt(int fd, uint32_t address);

    // Sends one ARP request for the address when it is on this machine's
    // link and its neighbour entry holds no MAC; true when one was sent.
    bool PromptIfUnresolved();

private:
    bool Prepare();

    int fd_;
    uint32_t address_;
    bool prepared_ = false;
    bool usable_ = false;
    int interfaceIndex_ = 0;
    uint32_t source_ = 0;
    unsigned char ownMac_[6] = {};
    char interfaceName_[16] = {};
};

// Whether the neighbour table holds a MAC for `address` on `interfaceName`
// (a complete entry: reachable, stale, delayed or being probed).
bool NeighbourResolved(uint32_t address, const char* interfaceName);
