// The link socket's kernel filter, run over crafted Ethernet frames by
// libpcap's interpreter of the same classic BPF the kernel runs: the very
// instructions that the keeper attaches. And the attach itself, on a socket
// of this test (no traffic): a program the kernel refuses closes the socket.
#include "probes/link_filter.h"

#include <gtest/gtest.h>
#include <pcap/bpf.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Frame = std::vector<unsigned char>;

const unsigned char kWokenMac[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x02};
const unsigned char kOtherMac[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x09};
const unsigned char kOwnMac[6] = {0x02, 0x5E, 0x10, 0x00, 0x00, 0x01};

uint32_t Ip(const char* dotted) { return inet_addr(dotted); }

const uint32_t kServer = Ip("198.51.100.7");
const uint32_t kOwn = Ip("198.51.100.1");
const uint32_t kElse = Ip("198.51.100.9");

void Put16(Frame& f, uint16_t v) {
    f.push_back(static_cast<unsigned char>(v >> 8));
    f.push_back(static_cast<unsigned char>(v));
}
void PutBytes(Frame& f, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    f.insert(f.end(), b, b + n);
}

Frame Ethernet(const unsigned char* source, uint16_t type) {
    Frame f;
    PutBytes(f, kOwnMac, 6);
    PutBytes(f, source, 6);
    Put16(f, type);
    return f;
}

// Padded to Ethernet's 60 bytes, as a NIC sends it.
Frame Padded(Frame f) {
    if (f.size() < 60) f.resize(60, 0);
    return f;
}

Frame Arp(const unsigned char* source, uint16_t op, uint32_t sender, uint32_t target) {
    Frame f = Ethernet(source, 0x0806);
    const unsigned char head[6] = {0, 1, 8, 0, 6, 4};
    PutBytes(f, head, 6);
    Put16(f, op);
    PutBytes(f, source, 6);
    PutBytes(f, &sender, 4);
    PutBytes(f, kOwnMac, 6);
    PutBytes(f, &target, 4);
    return Padded(f);
}

// IPv4 from `sender` to this machine: ICMP of `icmpType` (or UDP when
// `protocol` says so), `optionWords` words of IP options.
Frame Ipv4(const unsigned char* source, uint32_t sender, uint8_t protocol, uint8_t icmpType, int optionWords = 0) {
    Frame f = Ethernet(source, 0x0800);
    f.push_back(static_cast<unsigned char>(0x40 | (5 + optionWords)));
    f.push_back(0);
    Put16(f, static_cast<uint16_t>(20 + 4 * optionWords + 8));
    const unsigned char rest[5] = {0, 0, 0x40, 0, 64};
    PutBytes(f, rest, 5);
    f.push_back(protocol);
    Put16(f, 0);
    PutBytes(f, &sender, 4);
    PutBytes(f, &kOwn, 4);
    for (int i = 0; i < 4 * optionWords; ++i) f.push_back(1);  // NOP options
    const unsigned char icmp[8] = {icmpType, 0, 0, 0, 0x12, 0x34, 0, 7};
    PutBytes(f, icmp, 8);
    return Padded(f);
}

Frame Ipv6(const unsigned char* source) {
    Frame f = Ethernet(source, 0x86DD);
    f.resize(14 + 40, 0);
    f[14] = 0x60;
    return f;
}

// An 802.1Q tag before the frame's own type.
Frame Tagged(Frame f) {
    const unsigned char tag[4] = {0x81, 0x00, 0x00, 0x05};
    f.insert(f.begin() + 12, tag, tag + 4);
    return f;
}

Frame Cut(Frame f, size_t length) {
    f.resize(length);
    return f;
}

unsigned Filter(const sock_filter* code, const Frame& frame) {
    // struct bpf_insn and struct sock_filter are one layout: code, jt, jf, k.
    static_assert(sizeof(bpf_insn) == sizeof(sock_filter));
    return bpf_filter(reinterpret_cast<const bpf_insn*>(code), frame.data(), static_cast<u_int>(frame.size()),
                      static_cast<u_int>(frame.size()));
}

}  // namespace

// What the filter for the server 198.51.100.7 lets through, with the woken
// MAC given and without; printed as a table.
TEST(LinkFilter, PassesTheWokenMacAndTheServersArpAndEchoRepliesOnly) {
    sock_filter withMac[kLinkFilterMost];
    sock_filter noMac[kLinkFilterMost];
    ASSERT_EQ(LinkFilterProgram(kServer, kWokenMac, withMac), kLinkFilterMost);
    ASSERT_EQ(LinkFilterProgram(kServer, nullptr, noMac), kLinkFilterMost);
    constexpr unsigned kPass = kLinkKeptBytes;
    struct Case {
        const char* frame;
        Frame bytes;
        unsigned withMac, noMac;  // what each program keeps: kLinkKeptBytes or 0
    } cases[] = {
        {"woken MAC: IPv4 UDP", Ipv4(kWokenMac, kElse, IPPROTO_UDP, 0), kPass, 0},
        {"woken MAC: ARP request from another address", Arp(kWokenMac, 1, kElse, kOwn), kPass, 0},
        {"woken MAC: IPv6", Ipv6(kWokenMac), kPass, 0},
        {"woken MAC: VLAN-tagged IPv4", Tagged(Ipv4(kWokenMac, kElse, IPPROTO_UDP, 0)), kPass, 0},
        {"woken MAC: a bare Ethernet header", Ethernet(kWokenMac, 0x88B5), kPass, 0},
        {"server's ARP reply from another MAC", Arp(kOtherMac, 2, kServer, kOwn), kPass, kPass},
        {"server's ARP request from another MAC", Arp(kOtherMac, 1, kServer, kOwn), kPass, kPass},
        {"server's echo reply from another MAC", Ipv4(kOtherMac, kServer, IPPROTO_ICMP, 0), kPass, kPass},
        {"server's echo reply with IP options", Ipv4(kOtherMac, kServer, IPPROTO_ICMP, 0, 2), kPass, kPass},
        {"server's echo request from another MAC", Ipv4(kOtherMac, kServer, IPPROTO_ICMP, 8), 0, 0},
        {"server's unreachable from another MAC", Ipv4(kOtherMac, kServer, IPPROTO_ICMP, 3), 0, 0},
        {"server's UDP from another MAC", Ipv4(kOtherMac, kServer, IPPROTO_UDP, 0), 0, 0},
        {"another address's ARP from another MAC", Arp(kOtherMac, 2, kElse, kOwn), 0, 0},
        {"another address's echo reply", Ipv4(kOtherMac, kElse, IPPROTO_ICMP, 0), 0, 0},
        {"server's echo reply VLAN-tagged", Tagged(Ipv4(kOtherMac, kServer, IPPROTO_ICMP, 0)), 0, 0},
        {"server's ARP reply VLAN-tagged", Tagged(Arp(kOtherMac, 2, kServer, kOwn)), 0, 0},
        // A load past the frame's end ends the program with 0, even for the woken MAC.
        {"13 bytes from the woken MAC", Cut(Ipv4(kWokenMac, kElse, IPPROTO_UDP, 0), 13), 0, 0},
        {"ARP from the woken MAC cut before its sender address", Cut(Arp(kWokenMac, 2, kElse, kOwn), 30), 0, 0},
        {"server's echo reply cut in its IP header", Cut(Ipv4(kOtherMac, kServer, IPPROTO_ICMP, 0), 30), 0, 0},
        {"server's echo reply cut before the ICMP type", Cut(Ipv4(kOtherMac, kServer, IPPROTO_ICMP, 0, 2), 42), 0, 0},
        {"no frame at all", Frame(), 0, 0},
    };
    std::printf("%-56s %-9s %s\n", "frame", "woken MAC", "no MAC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const unsigned keptWith = Filter(withMac, c.bytes);
        const unsigned keptWithout = Filter(noMac, c.bytes);
        std::printf("%-56s %-9s %s\n", c.frame, keptWith != 0 ? "passes" : "dropped", keptWithout != 0 ? "passes" : "dropped");
        EXPECT_EQ(keptWith, c.withMac);
        EXPECT_EQ(keptWithout, c.noMac);
    }
}

// The attach as the keeper and the first phase make it: a program the kernel
// takes leaves the socket open; one it refuses (EINVAL) closes it.
TEST(LinkFilter, ARefusedAttachClosesTheSocketAndSaysWhy) {
    sock_filter link[kLinkFilterMost];
    const int linkCount = LinkFilterProgram(kServer, kWokenMac, link);
    sock_filter nothing[1];
    const int nothingCount = NothingFilterProgram(nothing);
    // A jump past the program's end.
    const sock_filter badJump[] = {BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 5, 0), BPF_STMT(BPF_RET | BPF_K, 0)};
    // The last instruction must return.
    const sock_filter noReturn[] = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 0)};
    struct Case {
        const char* name;
        const sock_filter* code;
        int count;
        int error;
    } cases[] = {
        {"the link program", link, linkCount, 0},
        {"the program that takes nothing", nothing, nothingCount, 0},
        {"no instruction", nothing, 0, EINVAL},
        {"a jump past the end", badJump, 2, EINVAL},
        {"no return at the end", noReturn, 1, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const int held = fd;
        EXPECT_EQ(AttachFilterOrClose(&fd, c.code, c.count), c.error);
        if (c.error == 0) {
            EXPECT_EQ(fd, held);
            EXPECT_GE(fcntl(held, F_GETFD), 0);
            close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            errno = 0;
            EXPECT_EQ(fcntl(held, F_GETFD), -1);
            EXPECT_EQ(errno, EBADF);
        }
    }
    int none = -1;
    EXPECT_EQ(AttachFilterOrClose(&none, link, linkCount), EBADF);
}
