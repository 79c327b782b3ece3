// The default run's schedule with the link watch (the capability) is the one
// without it: a frame from the woken MAC wakes the main thread, but no stage
// ends earlier for it, and a server's answer is taken at the end of the turn
// in which it came.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/sequence/cycle_rig.h"

namespace {

enum Row { AdapterSkipped, RouterSkipped, RouterAnswering, Wake, ServerFailing, ServerAnswering };

struct Case {
    const char* name;
    Row row;
    int pass;  // 0: the first pass; the watch begins with the first server stage
};

// What a run shows, with its ticks: every LED, every magic packet and the end.
using Timeline = std::vector<std::tuple<int32_t, std::string, int>>;

struct Seen {
    Timeline timeline;
    std::vector<int32_t> starts;  // of the case's stage, pass by pass
    int32_t green = 0;            // when the server's answer was taken; 0: never
    int wokenWaits = 0;           // waits that a wake of the main thread ended
};

Seen RunCase(const Case& c, int slowMode, bool watched, std::vector<int32_t> signs) {
    CycleRig r;
    r.settings.slowMode = slowMode;
    r.settings.serverAddress = kServer;
    r.settings.macAddress = kMac;
    if (c.row == RouterAnswering) {
        r.settings.routerAddress = kRouter;
        r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 1};
    }
    if (c.row == ServerAnswering) r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.probes.linkWatched = watched;
    r.probes.lifeSigns = std::move(signs);
    r.window.Push(TickAdd(r.clock.Now(), 9000), EventClose);
    r.Run();

    Seen run;
    const int32_t t0 = r.state.startTick;
    for (size_t i = 0; i < r.seen.ledLog.size(); ++i) {
        const auto [role, image] = r.seen.ledLog[i];
        const int32_t at = TickElapsed(r.seen.ledTicks[i], t0);
        run.timeline.emplace_back(at, "led " + std::to_string(role), image);
        if (role == RoleServer && image == LedGreen && run.green == 0) run.green = at;
        const bool start = (c.row == AdapterSkipped && role == RoleAdapter) ||
                           (c.row == RouterSkipped && role == RoleRouter);
        if (start) run.starts.push_back(at);
    }
    for (const auto& [at, packet] : r.probes.magicLog) {
        run.timeline.emplace_back(TickElapsed(at, t0), "magic", 0);
        if (c.row == Wake) run.starts.push_back(TickElapsed(at, t0));
    }
    // A stage's echo leaves as it begins (a sign may bring more forward in
    // the server stage: those are no stage's start).
    for (size_t i = 0; i < r.probes.pingLog.size(); ++i) {
        const int32_t at = TickElapsed(r.probes.pingTicks[i], t0);
        const bool router = r.probes.pingLog[i] == PackIPv4(kRouter);
        if (c.row == RouterAnswering && router) run.starts.push_back(at);
        const bool serverRow = c.row == ServerFailing || c.row == ServerAnswering;
        if (serverRow && !router && (run.starts.empty() || at - run.starts.back() >= r.settings.retryMs))
            run.starts.push_back(at);
    }
    run.wokenWaits = r.window.wokenWaits;
    run.timeline.emplace_back(r.Elapsed(), "end " + std::to_string(r.state.stage), 0);
    std::sort(run.timeline.begin(), run.timeline.end());
    return run;
}

TEST(LifeWatch, AFrameFromTheWokenMacChangesNoStagesLength) {
    const Case cases[] = {
        {"adapter skipped", AdapterSkipped, 1}, {"router skipped", RouterSkipped, 1},
        {"router answering", RouterAnswering, 1}, {"wake", Wake, 1},
        {"server failing", ServerFailing, 1},  {"server answering", ServerAnswering, 0},
    };
    for (int slowMode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (slowMode ? ", slow" : ", fast"));
            const Seen unwatched = RunCase(c, slowMode, false, {});
            ASSERT_GT(unwatched.starts.size(), size_t(c.pass));
            const int32_t frameAt = TickAdd(1000, unwatched.starts[c.pass] + 50);  // the rig starts at tick 1000
            const Seen watched = RunCase(c, slowMode, true, {frameAt});
            EXPECT_GT(watched.wokenWaits, 0) << "the frame was never seen";
            EXPECT_EQ(watched.timeline, unwatched.timeline);
            if (c.row == ServerAnswering) {
                // the answer came 3 ms into the stage's first turn and is taken when it ends
                EXPECT_EQ(watched.green, unwatched.starts[0] + 300);
            }
        }
    }
}

}  // namespace
