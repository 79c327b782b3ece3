#pragma once
// How many magic packets listen tells one by one. A line each, as long as no
// more than kListenLinesPerSecond came in the last second; past that they are
// counted and told once a second as one summary, until a second brings no
// more than that again. A flood of packets makes a line a second, not a line
// a packet. Times are ticks (common/tick.h) handed in by the caller.
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

#include "probes/magic_listener.h"

constexpr int kListenLinesPerSecond = 20;

// The packets counted in one second of a flood.
struct ListenSummary {
    int packets = 0;
    QSet<QString> targets;  // MACs inside the packets
    QSet<QString> senders;  // source MAC and address, as the packet's line tells them
};

class ListenPace {
public:
    // True: tell `sighting` in a line of its own; false: it is counted for the summary.
    bool Take(const MagicSighting& sighting, int32_t now);
    // The summary due at `now`, a second after its counting began; none
    // before that or when nothing was counted.
    std::optional<ListenSummary> Due(int32_t now);
    // What is counted and not told yet, at the end of listening.
    std::optional<ListenSummary> Rest();
    // Milliseconds until Due() gives something, or -1 when nothing is counted.
    int32_t MsUntilDue(int32_t now) const;

private:
    int32_t told_[kListenLinesPerSecond] = {};  // ticks of the last lines told, oldest at next_
    int toldCount_ = 0;
    int next_ = 0;
    bool counting_ = false;
    int32_t countStart_ = 0;
    ListenSummary counted_;
};
