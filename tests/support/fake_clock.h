#pragma once
// A tick source that moves only when told to; installed for the life of the object.
#include "common/tick.h"

class FakeClock : public TickSource {
public:
    explicit FakeClock(int32_t start = 1000) : now_(start) { SetTickSource(this); }
    ~FakeClock() override { SetTickSource(nullptr); }
    int32_t Now() override { return now_; }
    void Advance(int32_t ms) { now_ = TickAdd(now_, ms); }
    void Set(int32_t t) { now_ = t; }

private:
    int32_t now_;
};
