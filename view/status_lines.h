#pragma once
// The status lines of a run without a screen: one short line on standard
// error per LED colour change.
#include <QString>
#include <cstdio>

#include "common/settings.h"
#include "sequence/cycle_state.h"
#include "sequence/run_events.h"

class StatusLines : public RunListener {
public:
    StatusLines(const Settings& settings, std::FILE* statusOut);

    void LedChanged(const LedChange& change) override;

    // The lines of a router or server given by name also show the address
    // it resolved to, as the cycle keeps it in `state`.
    void FollowTargets(const CycleState* state) { targets_ = state; }

    // The status line for an LED of `role` showing `image`.
    static QString StatusLine(Role role, int image, const Settings& settings, const CycleState* targets = nullptr);

private:
    const Settings& settings_;
    const CycleState* targets_ = nullptr;
    std::FILE* out_;
};
