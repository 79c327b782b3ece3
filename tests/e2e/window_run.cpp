// A run in the status window on the offscreen platform, for the tests that
// read what the window says: the program itself runs headless without a
// display, and a headless run shows no server text. The command line is the
// program's; the cycle runs on the real probes, wired as the program wires a
// run in its window. Standard output gets, with the ms since the run's start:
//   packet <ms>           a magic packet went out
//   text <ms> <text>      the server text as InfoServer shows it ("\r\n" as " | ")
//   gave-up <ms>          the run gave up
// and the run ends as the cycle does (no completion, no history).
#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "common/main_wake.h"
#include "common/settings.h"
#include "common/tick.h"
#include "sequence/check_cycle.h"
#include "sequence/cycle_state.h"
#include "sequence/gadgets.h"
#include "sequence/run_events.h"
#include "startup/command_line.h"
#include "startup/headless_parser_hooks.h"
#include "startup/real_probes.h"
#include "ui/status_window.h"

namespace {

class ServerTextLog : public RunListener {
public:
    ServerTextLog(StatusWindow& window, const CycleState& state) : window_(window), state_(state) {}
    void TextChanged(Role role, const QString&) override {
        if (role != RoleServer) return;
        QString shown = window_.GetText(InfoServer);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
        std::printf("text %d %s\n", Ms(), shown.toUtf8().constData());
        std::fflush(stdout);
    }
    void PacketSent(const WakeReport&) override { Say("packet"); }
    void GaveUp(const QString&) override { Say("gave-up"); }

private:
    int Ms() const { return TickElapsed(TickNow(), state_.startTick); }
    void Say(const char* what) {
        std::printf("%s %d\n", what, Ms());
        std::fflush(stdout);
    }
    StatusWindow& window_;
    const CycleState& state_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Settings settings;
    HeadlessParserHooks hooks;
    QStringList params = QCoreApplication::arguments();
    params.removeFirst();
    ParseCommandLine(settings, params, hooks);

    CycleState state;
    WakeStats stats;
    StatusWindow window(settings, 0);
    // The listeners in the program's order: the window first, so the log reads what it shows.
    RunEvents events;
    events.Listen(window);
    ServerTextLog log(window, state);
    events.Listen(log);
    window.Pump().EndWaitsOn(MainWakeDescriptor(), TakeMainWakes);
    RealProbes probes(&state.server.resolved);
    CycleContext cycle{settings, stats, state, window, events, probes, {}, {}, {}};
    state.startTick = TickNow();
    RunCheckCycle(cycle);
    return 0;
}
