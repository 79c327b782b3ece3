#pragma once
// The sockets that need CAP_NET_RAW. They are opened once, at the very start
// and before anything reads a file or the environment, while the capability
// is held; then the capability is given up for the rest of the run and the
// workers share these sockets. Without the capability nothing is opened here
// and the probes open what an unprivileged user may (ping sockets, port 9).
#include <string>

class SharedIcmpSocket;

struct PrivilegedStart {
    bool held = false;     // CAP_NET_RAW was in the permitted set
    bool dropped = false;  // held, and now in no set, with no_new_privs set
    std::string failure;   // held but not dropped: what went wrong
};

// Opens the raw ICMP socket (unless the kernel allows ping sockets, which
// need no privilege) and the raw UDP socket that sends to port 0, then drops
// CAP_NET_RAW from the effective, permitted, inheritable and ambient sets and
// sets no_new_privs. Capabilities belong to the calling thread: call it
// before any other thread exists. `packetSocket` adds the packet socket that
// listen mode reads every arriving frame from (only then: unread, it would
// queue every frame of the host). `linkSocket` adds the packet socket a run
// watches and asks the server's link with (see LinkWatch); it queues nothing
// until a filter for the server replaces the one it is opened with.
PrivilegedStart OpenPrivilegedSocketsThenDrop(bool packetSocket = false, bool linkSocket = false);

// The shared raw ICMP socket, or nullptr when none was opened.
SharedIcmpSocket* SharedRawIcmp();

// The shared raw UDP socket for port 0 (SO_BROADCAST set, receiving nothing),
// or -1 when none was opened.
int SharedRawUdp();

// The packet socket for every frame (ETH_P_ALL, non-blocking), or -1.
int SharedPacketSocket();

// The run's packet socket (ETH_P_ALL, raw frames, non-blocking), or -1;
// `opened` (unless null) counts the openings, so that what was made for an
// earlier one (between tests) is known as such.
int SharedLinkSocket(unsigned* opened = nullptr);

// Closes the shared sockets: after a failed drop, and between tests (while
// no worker runs).
void ClosePrivilegedSockets();
