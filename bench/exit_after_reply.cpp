// Runs a command in this network namespace and measures, as a parent that
// waits for it sees it, how long after the last ICMP echo reply reached
// `interface` the command ended:
//   zf_bench_exit_after_reply <interface> <command> [args...]
// Prints "reply_to_exit_us <us> status <exit status> replies <n>". The reply's
// time is the kernel's arrival stamp on a packet socket; the end is when the
// command's pidfd becomes readable (it has exited), before it is reaped. The
// runner waits at a real-time priority (the command at the normal one), so
// that a busy machine delays its waking less.
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

namespace {

long long NowUs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

// The kernel's arrival stamp of one echo reply read off the tap, or 0.
long long ReadReply(int tap) {
    unsigned char frame[256];
    alignas(cmsghdr) char control[256];
    iovec part{frame, sizeof frame};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(tap, &message, MSG_DONTWAIT);
    if (got < 14 + 20 + 8 || frame[12] != 0x08 || frame[13] != 0x00 || frame[14 + 9] != 1) return 0;
    const size_t header = static_cast<size_t>(frame[14] & 0x0F) * 4;
    if (static_cast<size_t>(got) < 14 + header + 8 || frame[14 + header] != 0) return 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_TIMESTAMPNS) continue;
        timespec at;
        std::memcpy(&at, CMSG_DATA(c), sizeof at);
        return at.tv_sec * 1000000LL + at.tv_nsec / 1000;
    }
    return NowUs();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zf_bench_exit_after_reply <interface> <command> [args...]\n");
        return 2;
    }
    const int tap = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    sockaddr_ll where{};
    where.sll_family = AF_PACKET;
    where.sll_protocol = htons(ETH_P_ALL);
    where.sll_ifindex = static_cast<int>(if_nametoindex(argv[1]));
    int on = 1;
    if (tap < 0 || where.sll_ifindex == 0 || setsockopt(tap, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
        bind(tap, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        std::perror("tap");
        return 2;
    }
    sched_param high{};
    high.sched_priority = 10;
    const bool realTime = sched_setscheduler(0, SCHED_FIFO, &high) == 0;
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        sched_param normal{};
        if (realTime) sched_setscheduler(0, SCHED_OTHER, &normal);
        close(tap);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidfd < 0) return 2;
    long long lastReply = 0, ended = 0;
    int replies = 0;
    const long long giveUp = NowUs() + 60 * 1000000LL;  // bounded: a minute at most
    while (ended == 0 && NowUs() < giveUp) {
        pollfd watch[2] = {{tap, POLLIN, 0}, {pidfd, POLLIN, 0}};
        if (poll(watch, 2, 100) <= 0) continue;
        if (watch[1].revents & POLLIN) ended = NowUs();
        // Every frame queued so far (all of them once the command has ended).
        for (int i = 0; i < 1024 && (watch[0].revents & POLLIN) != 0; ++i) {
            pollfd more{tap, POLLIN, 0};
            if (poll(&more, 1, 0) <= 0) break;
            const long long at = ReadReply(tap);
            if (at != 0) {
                lastReply = at;
                ++replies;
            }
        }
    }
    if (ended == 0) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::printf("reply_to_exit_us %lld status %d replies %d\n", lastReply > 0 && ended > 0 ? ended - lastReply : -1,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, replies);
    return 0;
}
