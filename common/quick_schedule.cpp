#include "common/quick_schedule.h"

namespace {

int64_t Larger(int64_t a, int64_t b) { return a > b ? a : b; }
int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }

}  // namespace

QuickSchedule::QuickSchedule(int64_t intervalNs, bool linkWatched)
    : intervalNs_(intervalNs), linkWatched_(linkWatched) {}

void QuickSchedule::Begin(int64_t now, int64_t lastEchoAnyNs) {
    echoNs_ = Larger(now, lastEchoAnyNs + intervalNs_);
    arpNs_ = kNever;
}

// The earliest moment from `now` at which an echo keeps within ten in any second.
int64_t QuickSchedule::EarliestEchoNs(int64_t now) const {
    if (echoCount_ < kEchoesPerSecond) return now;
    return Larger(now, echoTimes_[echoCount_ % kEchoesPerSecond] + kTenEchoesNs);
}

bool QuickSchedule::NeighbourLookDue(int64_t now, bool oneOffWaiting, bool identifierKnown) const {
    if (oneOffWaiting || otherArpSeen_ || !linkWatched_ || !identifierKnown) return false;
    return neighbourAskedNs_ == kNever || now - neighbourAskedNs_ >= kNeighbourLookNs;
}

void QuickSchedule::TakeNeighbourLook(int64_t now, bool kernelHasMac) {
    kernelKnows_ = kernelHasMac;
    neighbourAskedNs_ = now;
}

QuickEcho QuickSchedule::Turn(int64_t now, bool oneOffWaiting, bool identifierKnown) {
    arpNs_ = kNever;
    QuickEcho echo = QuickEcho::OneOff;
    if (!oneOffWaiting) {
        echoTimes_[echoCount_++ % kEchoesPerSecond] = now;
        // The kernel can send without an ARP of its own only once it has the
        // server's MAC; until then the watch frames the echo itself.
        const bool framed = otherArpSeen_ ? kernelTurns_++ % kTurnsPerKernelEcho != 0
                                          : linkWatched_ && identifierKnown && !kernelKnows_;
        echo = framed ? QuickEcho::Framed : QuickEcho::ThroughKernel;
    }
    // An interval after the turn's own moment, so that a wake a little late
    // (the wait's rounding to whole ms, a busy machine) moves no later turn;
    // only by kCatchUpNs at most, so that no gap on the wire shrinks more.
    turnNs_ = Smaller(echoNs_, now);
    echoNs_ = EarliestEchoNs(Larger(turnNs_ + intervalNs_, now + intervalNs_ - kCatchUpNs));
    return echo;
}

void QuickSchedule::EchoLeft(int64_t leftNs) {
    if (echoCount_ == 0) return;
    int64_t& stamp = echoTimes_[(echoCount_ - 1) % kEchoesPerSecond];
    stamp = Larger(stamp, leftNs);
}

// Every frame costs, so no more ARP requests than the latency asks: the host
// that wakes answers one half a turn before the next echo would reach it.
void QuickSchedule::FramedWentOut() {
    if (framedOut_++ % kFramedPerArp == 0) arpNs_ = turnNs_ + intervalNs_ / 2;
}

bool QuickSchedule::TakeArpTurn(int64_t now) {
    if (now < arpNs_) return false;
    arpNs_ = kNever;
    return now - arpAnsweredNs_ >= kSecondNs;
}

void QuickSchedule::TakeLinkFacts(const QuickLinkFacts& facts, int64_t seen) {
    if (facts.arpFromOther) otherArpSeen_ = true;
    const bool awoke = facts.unprompted || (facts.arpAnswered && arpUnanswered_ >= 2);
    if (facts.arpAnswered) {
        arpAnsweredNs_ = seen;
        arpUnanswered_ = 0;
    }
    // Such a frame may have filled the kernel's entry: ask the table again.
    if (facts.life || facts.arpAnswered) neighbourAskedNs_ = kNever;
    if (awoke && seen - unpromptedEchoNs_ >= kSecondNs) {
        unpromptedEchoNs_ = seen;
        echoNs_ = Smaller(echoNs_, seen);
    } else if (facts.life || facts.arpAnswered) {
        echoNs_ = Smaller(echoNs_, EarliestEchoNs(seen));
    }
}
