#pragma once
// The sockets that need CAP_NET_RAW. They are opened once, at the very start
// and before anything reads a file or the environment, while the capability
// is held; then the capability is given up for the rest of the run and the
// sockets go to the socket keeper (see socket_keeper.h), a child process that
// uses them on the workers' behalf: this process keeps only its channels.
// Without the capability nothing is opened here and the probes open what an
// unprivileged user may (ping sockets, port 9).
#include <functional>
#include <string>

class SharedIcmpSocket;

struct PrivilegedStart {
    bool held = false;     // CAP_NET_RAW was in the permitted set
    bool dropped = false;  // held, and now in no set, with no_new_privs set
    std::string failure;   // held but not dropped: what went wrong
    // The kernel's errno when it refused a socket's filter; that socket is
    // then closed and the run goes on without it. 0 when the filter took.
    int linkFilterError = 0;  // the link socket: no link watch
    int udpFilterError = 0;   // the raw UDP socket: no wake to port 0
    int keeper = -1;       // the socket keeper's process id, when one was started
};

// Opens the raw ICMP socket (unless the kernel allows ping sockets, which
// need no privilege) and the raw UDP socket that sends to port 0, then drops
// CAP_NET_RAW from the effective, permitted, inheritable and ambient sets and
// sets no_new_privs. Capabilities belong to the calling thread: call it
// before any other thread exists. `packetSocket` adds the packet socket that
// listen mode reads every arriving frame from (only then: unread, it would
// queue every frame of the host). `linkSocket` adds the packet socket a run
// watches and asks the server's link with (see LinkWatch); it queues nothing
// until a filter for the server replaces the one it is opened with; the
// first server's filter is locked unless `lockLinkFilter` (asked once the
// capability is gone, where it may take its time) says no. Then the keeper
// is started with them; none stays open in this process.
PrivilegedStart OpenPrivilegedSocketsThenDrop(bool packetSocket = false, bool linkSocket = false,
                                              const std::function<bool()>& lockLinkFilter = nullptr);

// The keeper's raw ICMP socket as the workers share it, or nullptr when none
// was opened.
SharedIcmpSocket* SharedRawIcmp();

// Whether the keeper holds a raw UDP socket for port 0 (see KeeperSendMagic).
bool SharedRawUdp();

// The channel that brings listen mode's frames (those that carry a magic
// packet, each after a KeeperArrival), or -1.
int SharedPacketSocket();

// The channel that brings the link socket's frames (see LinkWatch), or -1;
// `opened` (unless null) counts the keepers started, so that what was made
// for an earlier one (between tests) is known as such.
int SharedLinkSocket(unsigned* opened = nullptr);

// Ends the keeper and forgets the shared sockets: between tests (while no
// worker runs). A program that ends leaves that to the keeper itself.
void ClosePrivilegedSockets();
