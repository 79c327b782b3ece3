/*
 * Builds classic BPF programs as plain instruction arrays and hands them to the kernel. A builder
 * fills the caller's array and returns the instruction count, which goes with the array to the
 * attach step. That step either leaves the descriptor open with its filter in place or closes it
 * and reports why.
 */
#include "probes/link_filter.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/if_ether.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint32_t kEthernetBytes = 14;

}  // namespace

int LinkFilterProgram(uint32_t address, const unsigned char* mac, sock_filter code[kLinkFilterMost]) {
    // BPF loads give packet words in host order, so the compared address must be too.
    const uint32_t server = ntohl(address);
    enum : uint8_t { kMacAt = 12, kAcceptAt = 16, kDropAt = 17 };
    // Jumps count from the following instruction: from 3 to kAcceptAt (16) is 12.
    auto to = [](int from, int label) { return static_cast<uint8_t>(label - from - 1); };
    uint32_t macHigh = 0, macLow = 0;
    if (mac != nullptr) {
        // Split to match a 4-byte and a 2-byte load: 02:00:00:aa:bb:cc gives 0x020000aa and
        // 0xbbcc.
        macHigh = static_cast<uint32_t>(mac[0]) << 24 | mac[1] << 16 | mac[2] << 8 | mac[3];
        macLow = static_cast<uint32_t>(mac[4]) << 8 | mac[5];
    }
    // ARP and ICMP tests that fail fall through to the source MAC test at 12. A load past the
    // frame's end ends the program with 0, dropping the frame. Instruction 9 puts the IPv4 header
    // length in X, so 10 finds the ICMP type behind any options.
    const sock_filter program[kLinkFilterMost] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_ARP, 0, 2),
        /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kEthernetBytes + 14),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, server, to(3, kAcceptAt), to(3, kMacAt)),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, to(4, kMacAt)),
        /* 5 */ BPF_STMT(BPF_LD | BPF_B | BPF_ABS, kEthernetBytes + 9),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_ICMP, 0, to(6, kMacAt)),
        /* 7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kEthernetBytes + 12),
        /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, server, 0, to(8, kMacAt)),
        /* 9 */ BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, kEthernetBytes),
        /* 10 */ BPF_STMT(BPF_LD | BPF_B | BPF_IND, kEthernetBytes),
        /* 11 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, to(11, kAcceptAt), to(11, kMacAt)),
        /* 12 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 6),
        /* 13 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, macHigh, 0, to(13, kDropAt)),
        /* 14 */ BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 10),
        /* 15 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, macLow, to(15, kAcceptAt), to(15, kDropAt)),
        /* 16 */ BPF_STMT(BPF_RET | BPF_K, kLinkKeptBytes),
        /* 17 */ BPF_STMT(BPF_RET | BPF_K, 0),
    };
    for (int i = 0; i < kLinkFilterMost; ++i) code[i] = program[i];
    // Without a woken MAC no frame passes for its source alone.
    if (mac == nullptr) code[kMacAt] = BPF_STMT(BPF_RET | BPF_K, 0);
    return kLinkFilterMost;
}

int NothingFilterProgram(sock_filter code[1]) {
    code[0] = BPF_STMT(BPF_RET | BPF_K, 0);
    return 1;
}

int AttachFilterOrClose(int* fd, const sock_filter* code, int count) {
    if (*fd < 0) return EBADF;
    sock_fprog program{static_cast<unsigned short>(count), const_cast<sock_filter*>(code)};
    if (setsockopt(*fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0) return 0;
    // Saved first, as close may overwrite errno.
    const int error = errno;
    close(*fd);
    *fd = -1;
    return error;
}
