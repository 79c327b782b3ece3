#pragma once
// Which values of the wake bar a screen reader is told. The bar moves up to
// twenty times a second while the run lingers; telling each step would drown
// the LEDs' announcements, so a value is told when it has moved by 5 % since
// the last one told, when a second has passed since then, or when it reaches
// either end.
#include <cstdint>

class ProgressSpeech {
   public:
    static constexpr int kStep = 50;         // of 0..1000
    static constexpr int64_t kPauseMs = 1000;

    // Whether `value` (0..1000), shown at `nowMs` of a steady clock, is told;
    // a told value becomes the one later values are measured from.
    bool Tell(int value, int64_t nowMs);

   private:
    int told_ = 0;  // the bar starts at 0, which needs no telling
    int64_t toldAtMs_ = INT64_MIN;
};
