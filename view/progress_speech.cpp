#include "view/progress_speech.h"

#include <cstdlib>

bool ProgressSpeech::Tell(int value, int64_t nowMs) {
    if (value == told_) return false;
    const bool end = value <= 0 || value >= 1000;
    const bool moved = std::abs(value - told_) >= kStep;
    const bool paused = toldAtMs_ == INT64_MIN || nowMs - toldAtMs_ >= kPauseMs;
    if (!end && !moved && !paused) return false;
    told_ = value;
    toldAtMs_ = nowMs;
    return true;
}
