#include "probes/ping_worker.h"

#include <errno.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "probes/echo_packet.h"

namespace {

int64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Each worker draws from a generator of its own, seeded at its first draw.
std::mt19937& WorkerGenerator() {
    thread_local std::mt19937 generator = [] {
        auto id = std::hash<std::thread::id>()(std::this_thread::get_id());
        uint64_t tick = static_cast<uint64_t>(MonotonicNs());
        std::seed_seq seed{static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32),
                           static_cast<uint32_t>(tick), static_cast<uint32_t>(tick >> 32)};
        return std::mt19937(seed);
    }();
    return generator;
}

uint32_t Draw(uint32_t high) {
    std::uniform_int_distribution<uint32_t> pick(0, high);
    return pick(WorkerGenerator());
}

// 0 when the echo went out whole, else the result code to report.
int SendEcho(int fd, const EchoProbe& probe) {
    unsigned char packet[kEchoRequestBytes];
    BuildEchoRequest(probe, packet);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = probe.address;
    ssize_t sent = sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&target),
                          sizeof target);
    if (sent == static_cast<ssize_t>(sizeof packet)) return 0;
    // The kernel knows at once that there is no way there: a failed reply.
    if (sent < 0 && (errno == EHOSTUNREACH || errno == ENETUNREACH)) return -1;
    return -2;
}

// A ping socket delivers ICMP errors about its echo on the error queue.
// Gives -1 for such a report, else 0.
int ReadErrorQueue(int fd, const EchoProbe& probe) {
    unsigned char data[64];
    char control[256];
    iovec part{data, sizeof data};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t length = recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (length < 0) {
        // A raw socket gets a pending error for anyone's unreachable report;
        // it says nothing about our echo, so clear it rather than spin on it.
        int pending = 0;
        socklen_t pendingLength = sizeof pending;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &pendingLength);
        return 0;
    }
    bool aboutOurs = length >= 8 && (data[6] << 8 | data[7]) == probe.seq;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR) continue;
        auto* report = reinterpret_cast<sock_extended_err*>(CMSG_DATA(c));
        bool icmp = report->ee_origin == SO_EE_ORIGIN_ICMP || report->ee_origin == SO_EE_ORIGIN_LOCAL;
        if (icmp && aboutOurs) return -1;
    }
    return 0;
}

EchoVerdict ReadOne(int fd, IcmpKind kind, const EchoProbe& probe) {
    unsigned char buffer[1500];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t length = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (length <= 0) return EchoUnrelated;
    if (kind == IcmpRaw) return JudgeRawPacket(buffer, static_cast<size_t>(length), probe);
    return JudgeIcmpMessage(buffer, static_cast<size_t>(length), from.sin_addr.s_addr, probe);
}

// Waits for the answer to `probe` until the deadline; the round trip in ms,
// -1 or -2.
int32_t AwaitReply(int fd, IcmpKind kind, const EchoProbe& probe, int64_t sentNs, int32_t timeoutMs) {
    int64_t deadline = sentNs + static_cast<int64_t>(timeoutMs) * 1000000;
    for (;;) {
        int64_t left = deadline - MonotonicNs();
        if (left <= 0) return -2;
        pollfd watch{fd, POLLIN, 0};
        int ready = poll(&watch, 1, static_cast<int>((left + 999999) / 1000000));
        int64_t arrived = MonotonicNs();
        if (ready < 0 && errno != EINTR) return -2;
        if (ready <= 0) continue;
        if ((watch.revents & POLLERR) != 0 && ReadErrorQueue(fd, probe) < 0) return -1;
        if ((watch.revents & POLLIN) == 0) continue;
        EchoVerdict verdict = ReadOne(fd, kind, probe);
        if (verdict == EchoRejected) return -1;
        if (verdict == EchoAnswered) {
            int64_t ms = (arrived - sentNs + 500000) / 1000000;
            return ms < 1 ? 1 : static_cast<int32_t>(ms);
        }
    }
}

int32_t PingOnce(int fd, IcmpKind kind, uint32_t address, int32_t timeoutMs) {
    EchoProbe probe;
    probe.address = address;
    PayloadFromNumber(Draw(1048575), probe.payload);
    probe.seq = static_cast<uint16_t>(Draw(0xFFFF));
    if (kind == IcmpRaw) {
        probe.id = static_cast<uint16_t>(Draw(0xFFFF));
    } else {
        int on = 1;
        setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    }
    int64_t sentNs = MonotonicNs();
    int sent = SendEcho(fd, probe);
    if (sent != 0) return sent;
    if (kind == IcmpDatagram) {
        // The kernel puts the socket's port in the identifier field.
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
        probe.id = ntohs(local.sin_port);
    }
    return AwaitReply(fd, kind, probe, sentNs, timeoutMs);
}

struct ThreadSlot {
    std::atomic<int> number{0};
    std::atomic<bool> running{false};
};

// Only one worker runs at a time, so a small ring of slots never fills.
constexpr int kThreadSlots = 64;
ThreadSlot threadSlots[kThreadSlots];
std::atomic<int> lastThreadNumber{0};

struct WorkerStart {
    PingRequest* request;
    ThreadSlot* slot;
};

void* RunWorker(void* argument) {
    WorkerStart start = *static_cast<WorkerStart*>(argument);
    delete static_cast<WorkerStart*>(argument);
    PingWorker(start.request);
    start.slot->running.store(false, std::memory_order_release);
    return nullptr;
}

}  // namespace

// A ping socket is refused with EACCES when our group is outside
// ping_group_range, and with EAFNOSUPPORT/EPROTONOSUPPORT on kernels without
// it; a raw socket then needs CAP_NET_RAW (EPERM without).
int OpenIcmpSocket(IcmpKind* kind) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    *kind = IcmpDatagram;
    if (fd < 0) {
        fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        *kind = IcmpRaw;
    }
    if (fd < 0) *kind = IcmpNone;
    return fd;
}

void PingWorker(PingRequest* request) {
    request->result.store(0);
    IcmpKind kind = IcmpNone;
    int fd = OpenIcmpSocket(&kind);
    if (fd < 0) {
        request->icmpUnavailable.store(1);
        request->result.store(-2);
        return;
    }
    int32_t timeoutMs = request->timeoutMs > 0 ? request->timeoutMs : 1;
    request->result.store(PingOnce(fd, kind, request->address, timeoutMs));
    close(fd);
}

QString IcmpUnavailableAdvice() {
    return QStringLiteral(
        "cannot ping: no ICMP socket allowed. Allow ping sockets for your group (sysctl "
        "net.ipv4.ping_group_range=\"0 2147483647\") or give the program the right with "
        "setcap cap_net_raw+ep");
}

int StartPingThread(PingRequest* request) {
    int number = lastThreadNumber.load() + 1;
    if (number <= 0) number = 1;  // after 2^31 pings the count starts again
    ThreadSlot* slot = &threadSlots[(number - 1) % kThreadSlots];
    if (slot->running.load(std::memory_order_acquire)) return 0;
    lastThreadNumber.store(number);
    slot->number.store(number);
    slot->running.store(true);

    // pthread directly: its failure is a return code, where std::thread throws.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* start = new WorkerStart{request, slot};
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, RunWorker, start);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        delete start;
        slot->running.store(false);
        return 0;
    }
    return number;
}

bool IsThreadRunning(int thread) {
    if (thread <= 0) return false;
    const ThreadSlot& slot = threadSlots[(thread - 1) % kThreadSlots];
    return slot.number.load() == thread && slot.running.load(std::memory_order_acquire);
}
