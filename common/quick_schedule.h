#pragma once
// What quick mode's watch sends when: its echoes (through the kernel or framed
// straight to the woken MAC), its ARP requests and its looks at the kernel's
// neighbour table, with the limits on each. Times are monotonic nanoseconds
// handed in by the caller; the schedule owns no socket, thread or clock, so
// the watch in probes/ executes what it says and a test drives it on a fake
// clock.
//
// With the link watched, each turn's echo is framed to the woken MAC while the
// kernel has no MAC for the server, and half a turn after every fourth framed
// echo comes an ARP request of ours, so that the kernel sends none of its own.
// While the host sleeps, never more than ten echoes in any second. Once
// another MAC has answered ARP for the server's address, every fourth echo
// goes through the kernel (to whoever holds the address), the rest still to
// the woken MAC: an ARP answer never hides the woken host. A one-off echo of
// another worker takes the next turn. Each turn follows an interval after the
// moment the one before was due, not after the watch woke for it: a wake a
// little late stretches no gap between echoes (the largest gap is the
// longest a woken host waits).
#include <cstdint>

// What a frame from the server's link told, as far as the schedule goes.
struct QuickLinkFacts {
    bool life = false;          // a frame from the woken MAC
    bool unprompted = false;    // one the host sent of its own accord: it is up
    bool arpAnswered = false;   // the server's address answered ARP
    bool arpFromOther = false;  // another MAC than the woken one did
};

enum class QuickEcho {
    OneOff,         // the waiting one-off echo of another worker
    ThroughKernel,  // the watch's echo on its ICMP socket
    Framed,         // the watch's echo framed to the woken MAC
};

class QuickSchedule {
public:
    static constexpr int64_t kNever = INT64_MAX;
    static constexpr int kEchoesPerSecond = 10;
    static constexpr unsigned kFramedPerArp = 4;
    static constexpr unsigned kTurnsPerKernelEcho = 4;
    static constexpr int64_t kSecondNs = 1000000000;
    static constexpr int64_t kNeighbourLookNs = 10 * kSecondNs;
    static constexpr int64_t kCatchUpNs = 1000000;  // a turn after a late one comes at most 1 ms sooner
    // Ten in any second on the wire, with a ms to spare for what delays a
    // frame after its send returned.
    static constexpr int64_t kTenEchoesNs = kSecondNs + 1000000;

    // `linkWatched`: the server's link can be watched and framed to.
    QuickSchedule(int64_t intervalNs, bool linkWatched);

    // The first turn: an interval after the latest echo of any worker.
    void Begin(int64_t now, int64_t lastEchoAnyNs);

    // When the schedule next wants something done: the caller waits until then
    // (or until a frame comes from the link).
    int64_t NextNs() const { return echoNs_ < arpNs_ ? echoNs_ : arpNs_; }
    int64_t EchoNs() const { return echoNs_; }
    int64_t ArpNs() const { return arpNs_; }

    bool EchoDue(int64_t now) const { return now >= echoNs_; }

    // Whether this turn's route needs a fresh look at the kernel's neighbour
    // entry for the server first: at the start, after a frame that may have
    // filled it, and every ten seconds (for an entry made by hand). Without an
    // identifier yet (a ping socket learns its own at the first send) the
    // echo cannot be framed, so nothing is asked.
    bool NeighbourLookDue(int64_t now, bool oneOffWaiting, bool identifierKnown) const;
    void TakeNeighbourLook(int64_t now, bool kernelHasMac);

    // The due turn: what its echo is, counted as sent at `now`; the next turn
    // follows an interval after this one was due (at most kCatchUpNs less
    // after `now`), within ten in any second (a one-off's echo is not
    // counted: it is not the watch's). Any ARP still pending lapses.
    QuickEcho Turn(int64_t now, bool oneOffWaiting, bool identifierKnown);

    // The watch's echo of this turn had left when its send returned at
    // `leftNs`: the ten in any second count from then, so that a send that
    // took long brings no two echoes on the wire closer than their turns.
    void EchoLeft(int64_t leftNs);

    // The turn's framed echo went out (one that did not goes through the
    // kernel instead): half a turn after every fourth, in the middle of the
    // gap to the next, an ARP request.
    void FramedWentOut();

    // The ARP moment: true when a request should go now. None while the
    // server's address answers anyway (within the last second).
    bool TakeArpTurn(int64_t now);
    void ArpWentOut() { ++arpUnanswered_; }

    // What a frame from the link told, `seen` when it came. A host that shows
    // itself (or whose address answers ARP) has its next echo brought forward
    // as far as ten a second allow. One that speaks of its own accord is up,
    // and so is one that answers ARP after leaving two or more of our requests
    // unanswered (a card that answers for its sleeping host does so from the
    // first): its echo goes at once, past the count, once a second at most.
    // The echo before it went out while the host still slept, however close.
    void TakeLinkFacts(const QuickLinkFacts& facts, int64_t seen);

private:
    int64_t EarliestEchoNs(int64_t now) const;

    int64_t intervalNs_;
    bool linkWatched_;
    int64_t echoNs_ = kNever;
    int64_t turnNs_ = 0;  // when the latest turn was due
    int64_t arpNs_ = kNever;
    int64_t echoTimes_[kEchoesPerSecond] = {};
    unsigned echoCount_ = 0;
    unsigned framedOut_ = 0;
    unsigned kernelTurns_ = 0;
    bool otherArpSeen_ = false;
    bool kernelKnows_ = true;
    int64_t neighbourAskedNs_ = kNever;
    int64_t arpAnsweredNs_ = -kSecondNs;
    unsigned arpUnanswered_ = 0;  // our ARP requests since the server's address last answered
    int64_t unpromptedEchoNs_ = -kSecondNs;
};
