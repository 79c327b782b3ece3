#pragma once
// The keeper's raw ICMP socket, which every ping worker uses at once: its
// channel brings each answer once, so whichever worker reads gives a copy to
// every worker that listens; each judges the copies by its own identifiers,
// sequence numbers and payloads. Echoes go out through the keeper
// (KeeperSendEcho).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct IcmpPacket {
    unsigned char bytes[1500];
    size_t length = 0;
    uint32_t source = 0;     // network byte order
    int64_t arrivedNs = 0;   // CLOCK_MONOTONIC when it was read off the socket
};

class IcmpListener;

class SharedIcmpSocket {
public:
    // Reads the keeper's ICMP channel `fd` (which stays the keeper's to close).
    explicit SharedIcmpSocket(int fd);
    ~SharedIcmpSocket();
    SharedIcmpSocket(const SharedIcmpSocket&) = delete;
    SharedIcmpSocket& operator=(const SharedIcmpSocket&) = delete;

    int fd() const { return fd_; }

private:
    friend class IcmpListener;
    void Join(IcmpListener* listener);
    void Leave(IcmpListener* listener);
    // Reads what waits on the socket and queues a copy for every listener. Under lock_.
    void DrainLocked();
    bool Take(IcmpListener* listener, IcmpPacket* packet);

    int fd_;
    std::mutex lock_;
    std::vector<IcmpListener*> listeners_;
};

// A worker's share of the socket, from construction to destruction.
class IcmpListener {
public:
    explicit IcmpListener(SharedIcmpSocket* shared);
    ~IcmpListener();
    IcmpListener(const IcmpListener&) = delete;
    IcmpListener& operator=(const IcmpListener&) = delete;

    // Waits at most `waitNs` for a packet: 1 and the packet, 0 when none
    // came, -1 when the wait itself failed; 2 when `alsoFd` (unless -1) is
    // readable and no packet came.
    int Next(int64_t waitNs, IcmpPacket* packet, int alsoFd = -1);

private:
    friend class SharedIcmpSocket;
    SharedIcmpSocket* shared_;
    int wakeFd_;  // readable while `queue_` holds a packet
    std::deque<IcmpPacket> queue_;
};
