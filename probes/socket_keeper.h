#pragma once
// The socket keeper: a small child process that holds the sockets opened with
// CAP_NET_RAW, so that the process that runs Qt (and loads whatever plugins,
// themes, fonts and input methods the user's environment names) never holds
// one. It is forked in the first phase, after the capability is given up,
// runs none of Qt and reads no file or environment value; it does only what
// the program needs and checks each ask itself, since any code in the main
// process can write to its channel:
//   - ICMP: echo requests it builds itself; only answers (replies, and error
//     reports quoting an echo) to one of its recent echoes come back;
//   - raw UDP: only a magic packet (6 x 0xFF, 16 copies of one MAC, an
//     optional 4 or 6 byte password), under a UDP header of its own to port 0;
//   - the link socket: a filter it builds from the server's address and the
//     woken MAC, ARP requests and framed echoes from this machine's own MAC and
//     source address on the route's interface; of each frame the filter
//     passes only what the link watch reads of it comes back (FrameFacts,
//     never its bytes), those this machine sent dropped;
//   - listen mode's packet socket: only frames that carry a magic packet.
// Asks go one at a time over a command channel (AF_UNIX SOCK_SEQPACKET, one
// message each way); what arrives comes over a channel per kind. The keeper
// ends when the main process ends (its channel reads end of file, or the
// parent-death signal), and the last close of a packet socket (which makes the
// kernel wait for its readers) happens there, not in the main process's exit.
#include <cstddef>
#include <cstdint>

#include "probes/echo_packet.h"

// What the keeper is given at its start: the sockets (-1 for none).
struct KeeperSockets {
    int icmp = -1;    // raw ICMP
    int udp = -1;     // raw UDP, port 0
    int listen = -1;  // listen mode's packet socket
    int link = -1;    // the run's link socket
    // The first filter for a server locks the link socket's filter (a later
    // different server goes without the watch); off where the server can
    // change at will (configuration mode).
    bool lockLinkFilter = true;
};

// ---- the channel's messages (also read by tests that attack it) ------------

enum KeeperAsk : uint8_t {
    KeeperEcho = 1,        // an echo request to `address`
    KeeperMagic = 2,       // `magic` to `address`, port 0, out of `interfaceIndex` (0: the kernel's choice)
    KeeperTarget = 3,      // watch the link to `address`, frames from `mac` when `hasMac`
    KeeperArp = 4,         // an ARP request for the target
    KeeperFramedEcho = 5,  // an echo framed straight to the target's MAC
    // Nothing: every answer comes after the link frames that the kernel had
    // queued when the ask came, so this makes sure a frame seen elsewhere
    // (its packet on a ping socket) has been passed on.
    KeeperSync = 6,
};

constexpr int kKeeperMagicMost = 108;

struct KeeperRequest {
    uint32_t number = 0;  // comes back in the answer
    uint8_t ask = 0;
    uint8_t hasMac = 0;
    uint16_t magicBytes = 0;
    uint32_t address = 0;  // network byte order
    int32_t interfaceIndex = 0;
    uint16_t id = 0, seq = 0;  // host order
    unsigned char payload[kEchoPayloadBytes] = {};
    unsigned char mac[6] = {};
    unsigned char magic[kKeeperMagicMost] = {};
};

struct KeeperAnswer {
    uint32_t number = 0;
    int32_t error = 0;  // 0, or an errno
    int32_t interfaceIndex = 0;  // KeeperTarget: the route's interface
    uint32_t source = 0;         // KeeperTarget: this machine's address there
    uint32_t generation = 0;     // KeeperTarget: carried by the frames for this target
};

// The head of a message on the arrival channels; the bytes follow.
struct KeeperArrival {
    int64_t arrivedNs = 0;    // CLOCK_MONOTONIC when the keeper read it
    int32_t interfaceIndex = 0;
    uint32_t generation = 0;  // link frames: the target they passed the filter for
};

// ---- the main process's side ----------------------------------------------

// Forks the keeper, which takes the sockets; the calling process closes them
// and keeps only the channels. Call it after the capability is given up,
// while no other thread of the process opens descriptors. False (the sockets
// closed) when no keeper could be had.
bool StartSocketKeeper(const KeeperSockets& sockets);

// Closes the channels, so that the keeper ends, and reaps it within a second
// (between tests; a program that ends never waits for it).
void EndSocketKeeper();

// The keeper's process id, or -1.
int SocketKeeperPid();

// What the keeper holds, as started.
bool KeeperHasIcmp();
bool KeeperHasUdp();
bool KeeperHasListen();
bool KeeperHasLink();

// The channel asks go over (-1 without a keeper): AskKeeper's, and what any
// other code in this process may write to it.
int KeeperCommandChannel();

// The arrival channels (-1 without the socket): raw ICMP packets (IPv4
// header first), the FrameFacts of link frames, listen frames.
int KeeperIcmpChannel();
int KeeperLinkChannel();
int KeeperListenChannel();

// One ask and its answer; false when the keeper did not answer within a
// second (gone, or the channel broken: the answer's error is then EPIPE).
bool AskKeeper(KeeperRequest request, KeeperAnswer* answer);

// The asks the probes make; each gives 0 or an errno.
int KeeperSendEcho(const EchoProbe& probe);
int KeeperSendMagic(const unsigned char* packet, int bytes, uint32_t destination, int interfaceIndex);
int KeeperWatchLink(uint32_t address, const unsigned char* mac, KeeperAnswer* answer);
int KeeperSendArp();
int KeeperSendFramedEcho(const EchoProbe& probe);
bool KeeperLinkSync();  // true when the keeper answered

// ---- the keeper's checks, pure for tests ----------------------------------

// A magic packet as the program sends it: 102 bytes of 6 x 0xFF and 16
// copies of one MAC, then nothing or a 4 or 6 byte password.
bool IsMagicPacket(const unsigned char* packet, size_t length);

// An Ethernet frame (one VLAN tag at most) that holds a magic packet, as
// EtherType 0x0842 or in an IPv4 UDP datagram's payload.
bool FrameCarriesMagic(const unsigned char* frame, size_t length);

struct KeeperEchoRecord {
    uint32_t address = 0;  // network byte order
    uint16_t id = 0, seq = 0;
};

// A raw ICMP packet (IPv4 header first) that answers one of `sent`: an echo
// reply from its address with its identifier and sequence number, or an error
// report that quotes it.
bool AnswersAnEcho(const unsigned char* packet, size_t length, const KeeperEchoRecord* sent, size_t count);
