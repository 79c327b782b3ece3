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
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "common/mac_text.h"
#include "common/main_wake.h"
#include "common/quick_schedule.h"
#include "common/tick.h"
#include "probes/echo_packet.h"
#include "probes/privileged_sockets.h"
#include "probes/link_watch.h"
#include "probes/shared_icmp.h"
#include "probes/socket_keeper.h"

namespace {

int64_t MonotonicNs() { return MonotonicClockNs(); }

constexpr int64_t kNsPerMs = 1000000;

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

// When the latest echo of any worker left; the watch keeps its echoes at
// least its interval behind it.
std::atomic<int64_t> lastEchoNs{0};

// 0 when the echo went out whole, else the result code to report. On the
// keeper's raw socket (`shared`) the keeper sends it and gives the errno.
int SendEcho(int fd, bool shared, const EchoProbe& probe) {
    int error = 0;
    if (shared) {
        error = KeeperSendEcho(probe);
    } else {
        unsigned char packet[kEchoRequestBytes];
        BuildEchoRequest(probe, packet);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = probe.address;
        ssize_t sent = sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&target),
                              sizeof target);
        error = sent == static_cast<ssize_t>(sizeof packet) ? 0 : sent < 0 ? errno : EIO;
    }
    lastEchoNs.store(MonotonicNs());
    if (error == 0) return 0;
    // The kernel knows at once that there is no way there: a failed reply.
    if (error == EHOSTUNREACH || error == ENETUNREACH) return -1;
    return -2;
}

// A ping socket delivers ICMP errors about its echoes on the error queue.
// Gives the sequence number of the echo that such a report quotes, else -1.
int32_t QuotedSeqOnErrorQueue(int fd) {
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
        return -1;
    }
    if (length < 8) return -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR || c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err)))
            continue;
        sock_extended_err report;
        std::memcpy(&report, CMSG_DATA(c), sizeof report);
        bool icmp = report.ee_origin == SO_EE_ORIGIN_ICMP || report.ee_origin == SO_EE_ORIGIN_LOCAL;
        if (icmp) return data[6] << 8 | data[7];
    }
    return -1;
}

// One packet off the socket; false when there was none.
bool ReceiveOne(int fd, IcmpPacket* packet) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t length = recvfrom(fd, packet->bytes, sizeof packet->bytes, MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (length <= 0) return false;
    packet->length = static_cast<size_t>(length);
    packet->source = from.sin_addr.s_addr;
    return true;
}

EchoVerdict Judge(const IcmpPacket& packet, IcmpKind kind, const EchoProbe& probe) {
    if (kind == IcmpRaw) return JudgeRawPacket(packet.bytes, packet.length, probe);
    return JudgeIcmpMessage(packet.bytes, packet.length, packet.source, probe);
}

// A wait of `ns` to the nanosecond: one rounded up to whole ms would make
// every turn of the watch late.
timespec WaitSpan(int64_t ns) {
    if (ns <= 0) return timespec{0, 0};
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// Where a worker's echoes go and their answers come from: a socket of its
// own, or its share of the raw socket opened at start-up.
class EchoLine {
public:
    EchoLine(int fd, IcmpKind kind) : fd_(fd), kind_(kind) {}
    explicit EchoLine(SharedIcmpSocket* shared)
        : fd_(shared->fd()), kind_(IcmpRaw), listener_(new IcmpListener(shared)) {}
    ~EchoLine() {
        if (listener_ == nullptr) close(fd_);
        delete listener_;
    }
    EchoLine(const EchoLine&) = delete;
    EchoLine& operator=(const EchoLine&) = delete;

    int fd() const { return fd_; }
    IcmpKind kind() const { return kind_; }
    int Send(const EchoProbe& probe) { return SendEcho(fd_, listener_ != nullptr, probe); }

    enum Event { Nothing, Packet, ErrorReport, Broken, Link };

    // Waits at most `waitNs` for a packet (in `packet`) or, on a socket of
    // its own, an error report (the sequence number it quotes in `quotedSeq`);
    // Broken when the wait itself failed; Link when `linkFd` (unless -1) is
    // readable.
    Event Next(int64_t waitNs, IcmpPacket* packet, int32_t* quotedSeq, int linkFd = -1) {
        if (listener_ != nullptr) {
            const int got = listener_->Next(waitNs, packet, linkFd);
            return got == 2 ? Link : got > 0 ? Packet : got < 0 ? Broken : Nothing;
        }
        pollfd watch[2] = {{fd_, POLLIN, 0}, {linkFd, POLLIN, 0}};
        const timespec wait = WaitSpan(waitNs);
        int ready = ppoll(watch, 2, &wait, nullptr);
        packet->arrivedNs = MonotonicNs();
        if (ready < 0 && errno != EINTR) return Broken;
        if (ready <= 0) return Nothing;
        if ((watch[0].revents & POLLERR) != 0) {
            *quotedSeq = QuotedSeqOnErrorQueue(fd_);
            return ErrorReport;
        }
        if ((watch[0].revents & POLLIN) != 0 && ReceiveOne(fd_, packet)) return Packet;
        return (watch[1].revents & POLLIN) != 0 ? Link : Nothing;
    }

private:
    int fd_;
    IcmpKind kind_;
    IcmpListener* listener_ = nullptr;
};

int32_t RoundTripMs(int64_t sentNs, int64_t arrivedNs) {
    int64_t ms = (arrivedNs - sentNs + kNsPerMs / 2) / kNsPerMs;
    return ms < 1 ? 1 : static_cast<int32_t>(ms);
}

// How often a framed echo's wait looks whether another MAC has answered ARP
// for the server: the life watch's thread may read that answer first.
constexpr int64_t kOtherArpLookNs = 50 * kNsPerMs;

// Waits for the answer to `probe` until the deadline; the round trip in ms,
// -1 or -2. An echo framed to the woken MAC on `framedOn` goes through the
// kernel too once another MAC answers ARP for the server's address meanwhile
// (the answer to our ARP request comes within the echo's wait): whoever
// holds the address gets it now rather than at the next pass.
int32_t AwaitReply(EchoLine& line, const EchoProbe& probe, int64_t sentNs, int32_t timeoutMs,
                   LinkWatch* framedOn = nullptr) {
    int64_t deadline = sentNs + static_cast<int64_t>(timeoutMs) * kNsPerMs;
    IcmpPacket packet;
    int linkFd = framedOn != nullptr ? framedOn->fd() : -1;
    for (;;) {
        unsigned char other[6];
        if (framedOn != nullptr && framedOn->OtherArpSource(other)) {
            line.Send(probe);
            framedOn = nullptr;
            linkFd = -1;
        }
        int64_t left = deadline - MonotonicNs();
        if (left <= 0) return -2;
        int32_t quoted = -1;
        const int64_t waitNs = framedOn != nullptr && left > kOtherArpLookNs ? kOtherArpLookNs : left;
        EchoLine::Event event = line.Next(waitNs, &packet, &quoted, linkFd);
        if (event == EchoLine::Broken) return -2;
        if (event == EchoLine::Link) {
            const LinkSigns signs = framedOn->Drain();
            // Nothing read (another thread read it, or the keeper is gone):
            // the looks above go on without the link's readiness.
            if (!signs.life && !signs.arpAnswered && !signs.arpFromOther) linkFd = -1;
            continue;
        }
        if (event == EchoLine::ErrorReport && quoted == probe.seq) return -1;
        if (event != EchoLine::Packet) continue;
        EchoVerdict verdict = Judge(packet, line.kind(), probe);
        if (verdict == EchoRejected) return -1;
        if (verdict == EchoAnswered) return RoundTripMs(sentNs, packet.arrivedNs);
    }
}

// The identifier a ping socket puts in its echoes: its local port.
uint16_t DatagramIdentifier(int fd) {
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
    return ntohs(local.sin_port);
}

void PrepareSocket(int fd, IcmpKind kind) {
    if (kind != IcmpDatagram) return;
    int on = 1;
    setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
}

// The link of a server echo, when it can be watched.
std::shared_ptr<LinkWatch> LinkOf(const PingRequest& request) {
    if (!request.mac.IsDevice()) return nullptr;
    std::shared_ptr<LinkWatch> link = WatchLinkFor(request.address, request.mac);
    return link != nullptr && link->usable() ? link : nullptr;
}

// Whether the default run's echo goes framed to the woken MAC: while the
// kernel holds no MAC for the server, it would wait in the kernel's entry
// until its next ask (a second later, long after the time-out) although the
// host may be up by now. Once another MAC has answered ARP for the address,
// the kernel takes it (to whoever holds the address), as with a MAC known.
// A ping socket is bound first, so that the echo carries its identifier.
bool GoesFramed(LinkWatch& link, NeighbourKind neighbour, int fd, IcmpKind kind, EchoProbe* probe) {
    unsigned char other[6];
    if (neighbour == NeighbourKnown || link.OtherArpSource(other)) return false;
    if (kind != IcmpDatagram) return true;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return false;
    probe->id = DatagramIdentifier(fd);
    return probe->id != 0;
}

// One echo of the default schedule. Where the link is watched, one ARP
// request of ours goes right before it while the kernel is still asking for
// the server (so that a host awake by now completes the entry at once) or
// while the echo goes framed (the kernel then asks nothing). The echo is
// noted with the link watch, whose late reply is a sign of life.
int32_t PingOnce(EchoLine& line, PingRequest* request, int32_t timeoutMs) {
    const int fd = line.fd();
    const IcmpKind kind = line.kind();
    EchoProbe probe;
    probe.address = request->address.PackedIPv4();
    PayloadFromNumber(Draw(1048575), probe.payload);
    probe.seq = static_cast<uint16_t>(Draw(0xFFFF));
    if (kind == IcmpRaw) probe.id = static_cast<uint16_t>(Draw(0xFFFF));
    PrepareSocket(fd, kind);
    const std::shared_ptr<LinkWatch> link = LinkOf(*request);
    bool framed = false;
    if (link != nullptr) {
        const NeighbourKind neighbour = link->Neighbour();
        framed = GoesFramed(*link, neighbour, fd, kind, &probe);
        if (framed || neighbour == NeighbourResolving || neighbour == NeighbourUnknown) link->SendArpRequest();
    }
    int64_t sentNs = MonotonicNs();
    framed = framed && link->SendFramedEcho(probe);
    if (framed) {
        lastEchoNs.store(MonotonicNs());
    } else {
        // Not framed, or refused (the keeper's rate): the kernel takes it.
        int sent = line.Send(probe);
        if (sent != 0) return sent;
        // The kernel puts the socket's port in the identifier field.
        if (kind == IcmpDatagram) probe.id = DatagramIdentifier(fd);
    }
    if (link != nullptr) link->NoteEcho(probe.id, probe.seq, sentNs + static_cast<int64_t>(timeoutMs) * kNsPerMs);
    const int32_t result = AwaitReply(line, probe, sentNs, timeoutMs, framed ? link.get() : nullptr);
    unsigned char mac[6];
    if (result > 0 && link != nullptr && link->ReplySource(probe.id, probe.seq, mac))
        request->replyMac.store(PackMac(mac));
    if (link != nullptr && link->OtherArpSource(mac)) request->arpOtherMac.store(PackMac(mac));
    return result;
}

struct ThreadSlot {
    std::atomic<int> number{0};
    std::atomic<bool> running{false};
};

// Only one worker runs at a time, so a small ring of slots never fills.
constexpr int kThreadSlots = 64;
ThreadSlot threadSlots[kThreadSlots];
std::atomic<int> lastThreadNumber{0};

// Gives a free slot marked running and its number, or nullptr.
ThreadSlot* ClaimSlot(int* number) {
    int next = lastThreadNumber.load() + 1;
    if (next <= 0) next = 1;  // after 2^31 pings the count starts again
    ThreadSlot* slot = &threadSlots[(next - 1) % kThreadSlots];
    if (slot->running.load(std::memory_order_acquire)) return nullptr;
    lastThreadNumber.store(next);
    slot->number.store(next);
    slot->running.store(true);
    *number = next;
    return slot;
}

// Writes the outcome of a job and marks its slot ended; the wake comes last,
// so that a woken main thread finds the slot no longer running.
void EndJob(PingRequest* request, ThreadSlot* slot, int32_t result) {
    bool wake = request->wakeMain != 0;
    request->result.store(result);
    slot->running.store(false, std::memory_order_release);
    if (wake) WakeMainThread();
}

// ---- the watch -----------------------------------------------------------
//
// A watch keeps probing one address on one socket. A one-off echo started
// while it runs (the router's, in quick mode) is handed to it instead of to a
// thread of its own, so that there is still one worker thread at a time; that
// echo takes the watch's next turn.

struct OneOff {
    PingRequest* request = nullptr;
    ThreadSlot* slot = nullptr;
    EchoProbe probe;
    int64_t sentNs = 0;
    bool sent = false;
};

std::mutex watchLock;
bool watchAccepts = false;  // a watch runs and takes one-off echoes
bool oneOffBusy = false;    // one is posted or under way
OneOff posted;              // handed over, not yet taken by the watch

void FinishOneOff(OneOff& job, int32_t result) {
    if (job.request == nullptr) return;
    {
        // Free before the slot ends: the cycle may hand over the next one at once.
        std::lock_guard<std::mutex> guard(watchLock);
        oneOffBusy = false;
    }
    EndJob(job.request, job.slot, result);
    job = OneOff{};
}

void TakePosted(OneOff* job) {
    std::lock_guard<std::mutex> guard(watchLock);
    if (posted.request == nullptr) return;
    *job = posted;
    posted = OneOff{};
}

// The watch ends: nothing more is handed over, and what is left gets no answer.
void CloseWatch(OneOff& job) {
    OneOff left;
    {
        std::lock_guard<std::mutex> guard(watchLock);
        watchAccepts = false;
        left = posted;
        posted = OneOff{};
    }
    FinishOneOff(job, -2);
    FinishOneOff(left, -2);
}

// Echoes of the watch that may still be answered.
constexpr int kRecentEchoes = 16;

struct SentEcho {
    EchoProbe probe;
    int64_t sentNs = 0;
    bool live = false;
};

// The watch executes quick mode's schedule (common/quick_schedule.h): it sends
// what the schedule says when it says it, on its socket or on the server's
// link, and hands it the facts that the link and the neighbour table give.
class Watch {
public:
    Watch(EchoLine& line, PingRequest* request)
        : line_(line), fd_(line.fd()), kind_(line.kind()), request_(request),
          timeoutNs_(static_cast<int64_t>(request->timeoutMs > 0 ? request->timeoutMs : 1) * kNsPerMs),
          link_(WatchedLink(*request)),
          schedule_(static_cast<int64_t>(request->repeatMs) * kNsPerMs, link_ != nullptr) {
        PrepareSocket(fd_, kind_);
        if (kind_ == IcmpDatagram) {
            // Bound now, so that the identifier is known before the first echo.
            sockaddr_in any{};
            any.sin_family = AF_INET;
            if (bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0) id_ = DatagramIdentifier(fd_);
        } else {
            id_ = static_cast<uint16_t>(Draw(0xFFFF));
        }
        seq_ = static_cast<uint16_t>(Draw(0xFFFF));
    }

    // The round trip of the first echo answered, or -2 once stopped.
    int32_t Run() {
        schedule_.Begin(MonotonicNs(), lastEchoNs.load());
        const int linkFd = link_ != nullptr ? link_->fd() : -1;
        for (;;) {
            if (request_->stop.load() != 0) break;
            if (job_.request == nullptr) TakePosted(&job_);
            int64_t now = MonotonicNs();
            if (schedule_.EchoDue(now)) SendTurn(now);
            if (schedule_.TakeArpTurn(now) && link_->SendArpRequest()) schedule_.ArpWentOut();
            if (job_.sent && now - job_.sentNs >= JobTimeoutNs()) FinishOneOff(job_, -2);
            int64_t waitNs = schedule_.NextNs() - now;
            if (job_.sent) waitNs = SmallerNs(waitNs, job_.sentNs + JobTimeoutNs() - now);
            int32_t quoted = -1;
            EchoLine::Event event = line_.Next(waitNs, &packet_, &quoted, linkFd);
            if (event == EchoLine::ErrorReport) TakeErrorReport(quoted);
            if (event == EchoLine::Link) TakeLinkFacts();
            if (event != EchoLine::Packet) continue;
            const int64_t arrived = packet_.arrivedNs;
            JudgeForJob(arrived);
            const SentEcho* answered = JudgeForWatch(arrived);
            if (answered != nullptr) {
                unsigned char mac[6];
                if (link_ != nullptr && link_->ReplySource(answered->probe.id, answered->probe.seq, mac))
                    request_->replyMac.store(PackMac(mac));
                FinishOneOff(job_, -2);
                return RoundTripMs(answered->sentNs, arrived);
            }
        }
        return -2;
    }

    OneOff& Job() { return job_; }

private:
    static int64_t SmallerNs(int64_t a, int64_t b) { return a < b ? a : b; }
    // The server's link, when it can be watched; without a woken MAC, ARP
    // from any MAC counts as the server's.
    static std::shared_ptr<LinkWatch> WatchedLink(const PingRequest& request) {
        std::shared_ptr<LinkWatch> link = WatchLinkFor(request.address, request.mac);
        return link != nullptr && link->usable() ? link : nullptr;
    }
    int64_t JobTimeoutNs() const {
        return static_cast<int64_t>(job_.request->timeoutMs > 0 ? job_.request->timeoutMs : 1) * kNsPerMs;
    }

    EchoProbe NextProbe(uint32_t address) {
        EchoProbe probe;
        probe.address = address;
        probe.id = id_;
        probe.seq = ++seq_;
        PayloadFromNumber(Draw(1048575), probe.payload);
        return probe;
    }

    void TakeLinkFacts() {
        const LinkSigns signs = link_->Drain();
        const int64_t seen = MonotonicNs();
        if (signs.arpFromOther) request_->arpOtherMac.store(PackMac(signs.otherMac));
        QuickLinkFacts facts;
        facts.life = signs.life;
        facts.unprompted = signs.unprompted;
        facts.arpAnswered = signs.arpAnswered;
        facts.arpFromOther = signs.arpFromOther;
        schedule_.TakeLinkFacts(facts, seen);
    }

    // The turn's echo: the one-off's when it waits, else the watch's own.
    // "Known" as far as sending goes: the kernel sends without asking first.
    void SendTurn(int64_t now) {
        const bool oneOffWaiting = job_.request != nullptr && !job_.sent;
        const bool identifierKnown = !(kind_ == IcmpDatagram && id_ == 0);
        if (schedule_.NeighbourLookDue(now, oneOffWaiting, identifierKnown)) {
            const NeighbourKind neighbour = link_->Neighbour();
            schedule_.TakeNeighbourLook(now, neighbour == NeighbourKnown || neighbour == NeighbourUnknown);
        }
        const QuickEcho what = schedule_.Turn(now, oneOffWaiting, identifierKnown);
        if (what == QuickEcho::OneOff) {
            job_.probe = NextProbe(job_.request->address.PackedIPv4());
            job_.sentNs = now;
            job_.sent = true;
            int sent = Send(job_.probe);
            if (sent != 0) FinishOneOff(job_, sent);
            return;
        }
        SentEcho& echo = recent_[next_++ % kRecentEchoes];
        echo.probe = NextProbe(request_->address.PackedIPv4());
        echo.sentNs = now;
        if (what == QuickEcho::Framed) {
            echo.live = link_->SendFramedEcho(echo.probe);
            const int64_t left = MonotonicNs();
            lastEchoNs.store(left);
            if (echo.live) {
                schedule_.EchoLeft(left);
                schedule_.FramedWentOut();
                return;
            }
        }
        // An echo the kernel refused (no route yet) is simply not waited for.
        echo.live = Send(echo.probe) == 0;
        schedule_.EchoLeft(MonotonicNs());
    }

    int Send(EchoProbe& probe) {
        int sent = line_.Send(probe);
        if (kind_ == IcmpDatagram && id_ == 0) {
            // The bind failed, so the first send chose the identifier.
            id_ = DatagramIdentifier(fd_);
            probe.id = id_;
        }
        return sent;
    }

    // Reports about the watch's own echoes change nothing: it goes on probing.
    void TakeErrorReport(int32_t seq) {
        if (job_.sent && seq == job_.probe.seq) FinishOneOff(job_, -1);
    }

    void JudgeForJob(int64_t arrived) {
        if (!job_.sent) return;
        EchoVerdict verdict = Judge(packet_, kind_, job_.probe);
        if (verdict == EchoAnswered) FinishOneOff(job_, RoundTripMs(job_.sentNs, arrived));
        if (verdict == EchoRejected) FinishOneOff(job_, -1);
    }

    const SentEcho* JudgeForWatch(int64_t arrived) {
        for (SentEcho& echo : recent_) {
            if (!echo.live) continue;
            if (arrived - echo.sentNs > timeoutNs_) {
                echo.live = false;
                continue;
            }
            if (Judge(packet_, kind_, echo.probe) == EchoAnswered) return &echo;
        }
        return nullptr;
    }

    EchoLine& line_;
    int fd_;
    IcmpKind kind_;
    PingRequest* request_;
    int64_t timeoutNs_;
    std::shared_ptr<LinkWatch> link_;
    QuickSchedule schedule_;
    uint16_t id_ = 0;
    uint16_t seq_ = 0;
    SentEcho recent_[kRecentEchoes];
    unsigned next_ = 0;
    OneOff job_;
    IcmpPacket packet_;
};

void RunWatch(PingRequest* request, EchoLine& line) {
    request->replyMac.store(0);
    request->arpOtherMac.store(0);
    Watch watch(line, request);
    int32_t result = watch.Run();
    request->result.store(result);
    if (request->wakeMain != 0) WakeMainThread();
    CloseWatch(watch.Job());
}

// --------------------------------------------------------------------------

struct WorkerStart {
    PingRequest* request;
    ThreadSlot* slot;
};

void* RunWorker(void* argument) {
    WorkerStart start = *static_cast<WorkerStart*>(argument);
    delete static_cast<WorkerStart*>(argument);
    // Read before the slot ends: the request may go with it (tests).
    bool wake = start.request->wakeMain != 0;
    PingWorker(start.request);
    start.slot->running.store(false, std::memory_order_release);
    if (wake) WakeMainThread();
    return nullptr;
}

// Hands a one-off echo to the running watch; its number, or 0 when no watch
// takes it.
int HandToWatch(PingRequest* request, bool* handed) {
    std::lock_guard<std::mutex> guard(watchLock);
    *handed = watchAccepts;
    if (!watchAccepts || oneOffBusy) return 0;
    int number = 0;
    ThreadSlot* slot = ClaimSlot(&number);
    if (slot == nullptr) return 0;
    request->result.store(0);
    posted.request = request;
    posted.slot = slot;
    oneOffBusy = true;
    return number;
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
    std::unique_ptr<EchoLine> line;
    if (SharedIcmpSocket* shared = SharedRawIcmp()) {
        line.reset(new EchoLine(shared));
    } else {
        IcmpKind kind = IcmpNone;
        int fd = OpenIcmpSocket(&kind);
        if (fd >= 0) line.reset(new EchoLine(fd, kind));
    }
    if (line == nullptr) {
        request->icmpUnavailable.store(1);
        request->result.store(-2);
        if (request->wakeMain != 0) WakeMainThread();
        if (request->repeatMs > 0) {
            OneOff none;
            CloseWatch(none);
        }
        return;
    }
    if (request->repeatMs > 0) {
        RunWatch(request, *line);
    } else {
        int32_t timeoutMs = request->timeoutMs > 0 ? request->timeoutMs : 1;
        request->replyMac.store(0);
        request->arpOtherMac.store(0);
        request->result.store(PingOnce(*line, request, timeoutMs));
        if (request->wakeMain != 0) WakeMainThread();
    }
}

int StartPingThread(PingRequest* request) {
    if (request->address.family != FamilyIPv4) return 0;  // the echo sockets are IPv4 ones
    if (request->repeatMs == 0) {
        bool watching = false;
        int handed = HandToWatch(request, &watching);
        if (watching) return handed;
    } else {
        std::lock_guard<std::mutex> guard(watchLock);
        if (watchAccepts) return 0;  // one watch at a time
        watchAccepts = true;
    }
    int number = 0;
    ThreadSlot* slot = ClaimSlot(&number);
    if (slot != nullptr) {
        // pthread directly: its failure is a return code, where std::thread throws.
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        auto* start = new WorkerStart{request, slot};
        pthread_t thread;
        int failed = pthread_create(&thread, &attributes, RunWorker, start);
        pthread_attr_destroy(&attributes);
        if (failed == 0) return number;
        delete start;
        slot->running.store(false);
    }
    if (request->repeatMs > 0) {
        OneOff none;
        CloseWatch(none);
    }
    return 0;
}

bool StartLifeWatch(const std::shared_ptr<LifeRequest>& request) {
    const std::shared_ptr<LinkWatch> link = WatchLinkFor(request->address, request->mac);
    if (link == nullptr || !link->usable()) return false;
    try {
        std::thread([request, link] {
            uint32_t seen = link->LifeCount();
            while (request->stop.load() == 0) {
                // A bounded wait: `stop` is looked at four times a second.
                pollfd watch{link->fd(), POLLIN, 0};
                if (poll(&watch, 1, 250) > 0) {
                    // Nothing more will come (the keeper is gone).
                    if ((watch.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
                    link->Drain();
                }
                const uint32_t now = link->LifeCount();
                if (now == seen) continue;
                seen = now;
                request->signs.fetch_add(1);
                WakeMainThread();
            }
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool IsThreadRunning(int thread) {
    if (thread <= 0) return false;
    const ThreadSlot& slot = threadSlots[(thread - 1) % kThreadSlots];
    return slot.number.load() == thread && slot.running.load(std::memory_order_acquire);
}
