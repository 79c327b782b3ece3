#include "sequence/listen_pace.h"

#include "common/tick.h"

namespace {
constexpr int32_t kSecond = 1000;
}  // namespace

bool ListenPace::Take(const MagicSighting& s, int32_t now) {
    if (!counting_) {
        // Room for a line while the oldest of the last ones told is a second old.
        if (toldCount_ < kListenLinesPerSecond || TickElapsed(now, told_[next_]) >= kSecond) {
            told_[next_] = now;
            next_ = (next_ + 1) % kListenLinesPerSecond;
            if (toldCount_ < kListenLinesPerSecond) ++toldCount_;
            return true;
        }
        counting_ = true;
        countStart_ = now;
    }
    ++counted_.packets;
    counted_.targets.insert(s.targetMac.toUpper());
    counted_.senders.insert(s.sourceMac.toUpper() + QLatin1Char(' ') + s.sourceAddress);
    return false;
}

std::optional<ListenSummary> ListenPace::Due(int32_t now) {
    if (!counting_) return std::nullopt;
    const int32_t elapsed = TickElapsed(now, countStart_);
    if (elapsed < kSecond) return std::nullopt;
    ListenSummary summary = std::move(counted_);
    counted_ = ListenSummary();
    // Still flooding: the next second is counted too. Else lines again, with
    // the whole budget: every line told is older than the counted second.
    if (static_cast<int64_t>(summary.packets) * kSecond > static_cast<int64_t>(kListenLinesPerSecond) * elapsed)
        countStart_ = now;
    else
        counting_ = false;
    if (summary.packets == 0) return std::nullopt;
    return summary;
}

std::optional<ListenSummary> ListenPace::Rest() {
    counting_ = false;
    if (counted_.packets == 0) return std::nullopt;
    ListenSummary summary = std::move(counted_);
    counted_ = ListenSummary();
    return summary;
}

int32_t ListenPace::MsUntilDue(int32_t now) const {
    if (!counting_) return -1;
    const int32_t left = kSecond - TickElapsed(now, countStart_);
    return left > 0 ? left : 0;
}
