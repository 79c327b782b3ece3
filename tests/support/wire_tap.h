#pragma once
// A packet socket on one interface of a test namespace: what really went over
// the wire, as Ethernet frames.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/netns.h"

using Frame = std::vector<unsigned char>;

class WireTap {
public:
    // Opens the tap on `interface` inside `ns` (needs CAP_NET_RAW).
    WireTap(const std::string& ns, const std::string& interface) {
        // A socket stays in the network namespace it was created in, and interface indexes are
        // looked up per namespace, so both steps come after the switch. Later reads use the
        // descriptor and need no switch.
        NetnsEnter inside(ns);
        if (!inside.ok()) return;
        fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        sockaddr_ll where{};
        where.sll_family = AF_PACKET;
        where.sll_protocol = htons(ETH_P_ALL);
        where.sll_ifindex = static_cast<int>(if_nametoindex(interface.c_str()));
        int on = 1;
        // Makes the kernel attach an arrival time to each frame, which NextBroadcastStampNs reads
        // back as a control message.
        if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        // if_nametoindex gives 0 for an unknown name, and binding to index 0 would listen on every
        // interface, so 0 counts as a failure.
        if (fd_ >= 0 && (where.sll_ifindex == 0 ||
                         bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~WireTap() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    WireTap(const WireTap&) = delete;
    WireTap& operator=(const WireTap&) = delete;
    bool ok() const { return fd_ >= 0; }

    // Frames that arrive within `waitMs` (at most `most` of them).
    std::vector<Frame> Collect(int waitMs, size_t most = 64) {
        std::vector<Frame> frames;
        for (auto& [at, frame] : CollectTimed(waitMs, most)) frames.push_back(std::move(frame));
        return frames;
    }

    // Frames with the monotonic ms at which each arrived, within `waitMs`:
    // the kernel's stamp, so that a test held up by a loaded machine still
    // sees the gaps on the wire, not those of its own reads.
    std::vector<std::pair<int64_t, Frame>> CollectTimed(int waitMs, size_t most = 256) {
        std::vector<std::pair<int64_t, Frame>> frames;
        int64_t end = NowMs() + waitMs;
        while (frames.size() < most) {
            int64_t left = end - NowMs();
            if (left <= 0) break;
            pollfd watch{fd_, POLLIN, 0};
            if (poll(&watch, 1, static_cast<int>(left)) <= 0) continue;
            Frame frame;
            int64_t stampNs = 0;
            if (!ReadOne(&frame, &stampNs)) continue;
            frames.push_back({ArrivalMs(stampNs), frame});
        }
        return frames;
    }

    // Kernel arrival time (CLOCK_REALTIME, ns) of the next UDP datagram to
    // 255.255.255.255 within `waitMs`, or 0.
    int64_t NextBroadcastStampNs(int waitMs);

    static int64_t NowMs() {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

private:
    // One frame off the socket and the kernel's CLOCK_REALTIME stamp of it
    // (0 without one); false when none was waiting.
    bool ReadOne(Frame* frame, int64_t* stampNs) {
        frame->resize(2048);
        char control[128];
        iovec part{frame->data(), frame->size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t got = recvmsg(fd_, &message, MSG_DONTWAIT);
        if (got <= 0) return false;
        frame->resize(static_cast<size_t>(got));
        *stampNs = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
            timespec stamp;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            *stampNs = static_cast<int64_t>(stamp.tv_sec) * 1000000000 + stamp.tv_nsec;
        }
        return true;
    }

    // A frame's kernel stamp (CLOCK_REALTIME, ns) moved onto the monotonic
    // clock by how long ago it was; the read time without one.
    static int64_t ArrivalMs(int64_t stampNs) {
        timespec mono, real;
        clock_gettime(CLOCK_MONOTONIC, &mono);
        clock_gettime(CLOCK_REALTIME, &real);
        const int64_t monoNs = static_cast<int64_t>(mono.tv_sec) * 1000000000 + mono.tv_nsec;
        if (stampNs == 0) return monoNs / 1000000;
        const int64_t ago = static_cast<int64_t>(real.tv_sec) * 1000000000 + real.tv_nsec - stampNs;
        return (monoNs - (ago > 0 ? ago : 0)) / 1000000;
    }

    int fd_ = -1;
};

// The IPv4 packet inside an Ethernet frame, or nullptr.
inline const unsigned char* IpPacketOf(const Frame& frame, size_t* length) {
    // 14 bytes of Ethernet header, whose last two hold the type (0x0800 is IPv4), plus the
    // shortest IPv4 header of 20. On nullptr `*length` is left untouched.
    if (frame.size() < 14 + 20 || frame[12] != 0x08 || frame[13] != 0x00) return nullptr;
    *length = frame.size() - 14;
    return frame.data() + 14;
}

struct EchoRequestSeen {
    int64_t atMs = 0;
    uint16_t id = 0;
    uint16_t seq = 0;
    uint64_t payload = 0;  // the 8 data bytes, little-endian
};

// The ICMP echo requests with 8 data bytes (ours) among timed frames.
inline std::vector<EchoRequestSeen> EchoRequestsOf(const std::vector<std::pair<int64_t, Frame>>& frames) {
    std::vector<EchoRequestSeen> found;
    for (const auto& [at, frame] : frames) {
        size_t length = 0;
        const unsigned char* ip = IpPacketOf(frame, &length);
        if (ip == nullptr || ip[9] != 1) continue;
        // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
        size_t header = static_cast<size_t>(ip[0] & 0x0F) * 4;
        size_t total = static_cast<size_t>(ip[2] << 8 | ip[3]);
        // The size is tested on the packet's own total, as short frames may be padded: with a
        // 20-byte header the total must be 36, while a 60-byte frame gives a `length` of 46. The
        // length test comes first, so that ip[header] is inside the frame.
        if (length < header + 16 || ip[header] != 8 || total != header + 16) continue;
        EchoRequestSeen e;
        e.atMs = at;
        e.id = static_cast<uint16_t>(ip[header + 4] << 8 | ip[header + 5]);
        e.seq = static_cast<uint16_t>(ip[header + 6] << 8 | ip[header + 7]);
        std::memcpy(&e.payload, ip + header + 8, sizeof e.payload);
        found.push_back(e);
    }
    return found;
}

struct UdpDatagram {
    uint32_t destination = 0;  // network byte order
    // The destination port in host order.
    int port = -1;
    std::vector<unsigned char> payload;
};

// The UDP datagrams among the frames.
inline std::vector<UdpDatagram> UdpDatagramsOf(const std::vector<Frame>& frames) {
    std::vector<UdpDatagram> found;
    for (const Frame& frame : frames) {
        size_t length = 0;
        const unsigned char* ip = IpPacketOf(frame, &length);
        if (ip == nullptr || ip[9] != 17) continue;
        size_t header = static_cast<size_t>(ip[0] & 0x0F) * 4;
        if (length < header + 8) continue;
        const unsigned char* udp = ip + header;
        size_t udpLength = static_cast<size_t>(udp[4] << 8 | udp[5]);
        // The UDP length counts its own 8-byte header, so a smaller value is malformed, and one
        // running past the frame would make the payload copy read out of bounds.
        if (udpLength < 8 || header + udpLength > length) continue;
        UdpDatagram d;
        std::copy(ip + 16, ip + 20, reinterpret_cast<unsigned char*>(&d.destination));
        d.port = udp[2] << 8 | udp[3];
        d.payload.assign(udp + 8, udp + udpLength);
        found.push_back(d);
    }
    return found;
}

inline int64_t WireTap::NextBroadcastStampNs(int waitMs) {
    int64_t end = NowMs() + waitMs;
    while (NowMs() < end) {
        pollfd watch{fd_, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(end - NowMs())) <= 0) continue;
        Frame frame;
        int64_t stampNs = 0;
        if (!ReadOne(&frame, &stampNs)) continue;
        std::vector<UdpDatagram> udp = UdpDatagramsOf({frame});
        if (udp.empty() || udp[0].destination != 0xFFFFFFFFu || stampNs == 0) continue;
        return stampNs;
    }
    return 0;
}

// Writes frames as a classic pcap file (Ethernet link type).
inline bool WritePcap(const std::string& path, const std::vector<Frame>& frames) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // Written in the machine's own byte order, which pcap readers recognise from the first word.
    const uint32_t global[6] = {0xa1b2c3d4u, 0x00040002u, 0, 0, 65535, 1};
    std::fwrite(global, sizeof global, 1, file);
    for (const Frame& frame : frames) {
        // The two zeros are the time stamp: a Frame carries none, so the file keeps only the order
        // of the frames.
        const uint32_t record[4] = {0, 0, static_cast<uint32_t>(frame.size()),
                                    static_cast<uint32_t>(frame.size())};
        std::fwrite(record, sizeof record, 1, file);
        std::fwrite(frame.data(), 1, frame.size(), file);
    }
    return std::fclose(file) == 0;
}
