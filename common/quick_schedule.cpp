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
    return Larger(now, echoTimes_[echoCount_ % kEchoesPerSecond] + kSecondNs);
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
    echoNs_ = EarliestEchoNs(now + intervalNs_);
    return echo;
}

// Every frame costs, so no more ARP requests than the latency asks: the host
// that wakes answers one half a turn before the next echo would reach it.
void QuickSchedule::FramedWentOut(int64_t now) {
    if (framedOut_++ % kFramedPerArp == 0) arpNs_ = now + intervalNs_ / 2;
}

bool QuickSchedule::TakeArpTurn(int64_t now) {
    if (now < arpNs_) return false;
    arpNs_ = kNever;
    return now - arpAnsweredNs_ >= kSecondNs;
}

void QuickSchedule::TakeLinkFacts(const QuickLinkFacts& facts, int64_t seen, int64_t lastEchoAnyNs) {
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
        echoNs_ = Smaller(echoNs_, Larger(seen, lastEchoAnyNs + kUnpromptedGapNs));
    } else if (facts.life || facts.arpAnswered) {
        echoNs_ = Smaller(echoNs_, EarliestEchoNs(seen));
    }
}
