#pragma once
// How long the next wait for window events before a deadline may be: the
// usual turn, but the last one ends just past the deadline (a deadline has
// passed once TickNow is greater than it) rather than up to a turn later.
#include <cstdint>

#include "common/numbers.h"
#include "common/tick.h"

inline int32_t TurnBefore(int32_t deadline, int32_t turnMs) {
    return KeepInRange(TickElapsed(deadline, TickNow()) + 1, 0, turnMs);
}
