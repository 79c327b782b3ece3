#include "startup/main_sequence.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "common/install_location.h"
#include "common/main_wake.h"
#include "common/program_path.h"
#include "common/stop_signals.h"
#include "common/tick.h"
#include "history/history_file.h"
#include "history/wake_class.h"
#include "probes/address.h"
#include "probes/mac_names.h"
#include "resources/help_text.h"
#include "sequence/check_cycle.h"
#include "sequence/completion.h"
#include "sequence/cycle_words.h"
#include "sequence/history_words.h"
#include "sequence/run_events.h"
#include "sequence/start_line.h"
#include "startup/autorun.h"
#include "startup/command_line.h"
#include "startup/display_choice.h"
#include "startup/exit_handover.h"
#include "startup/exit_status.h"
#include "startup/headless_parser_hooks.h"
#include "startup/listen_mode.h"
#include "startup/password_file.h"
#include "startup/platform_choice.h"
#include "startup/qt_messages.h"
#include "startup/real_probes.h"
#include "startup/screen_side.h"
#include "startup/standard_options.h"
#include "startup/translations.h"
#include "startup/window_module.h"
#include "view/headless_view.h"
#include "view/status_lines.h"
#include "view/stop_signal_window.h"

namespace {

void PrintLine(std::FILE* out, const QString& text) {
    std::fprintf(out, "%s\n", text.toLocal8Bit().constData());
    std::fflush(out);
}

// Counts the unknown parameters on their way to the hooks that tell them.
class CountingHooks : public ParserHooks {
public:
    explicit CountingHooks(ParserHooks& inner) : inner_(inner) {}
    int ReadAutorun(QString* data) override { return inner_.ReadAutorun(data); }
    void ReportUnknown(const QString& token) override {
        ++unknown;
        inner_.ReportUnknown(token);
    }
    void ReportNumber(const QString& keyword, const QString& note) override {
        inner_.ReportNumber(keyword, note);
    }
    void ShowHelp() override { inner_.ShowHelp(); }
    int unknown = 0;

private:
    ParserHooks& inner_;
};

// With `status` a bad command line ends the run before it starts, said once:
// in a message box on a screen, on standard error without one.
void TellFaults(const QStringList& faults, ScreenSide* screen) {
    if (faults.isEmpty()) return;
    if (screen != nullptr) {
        screen->TellFaults(faults);
        return;
    }
    for (const QString& fault : faults) PrintLine(stderr, QStringLiteral("zorbelfink: ") + fault);
}

QString StoppedByLine(int stopSignal) {
    return QStringLiteral("zorbelfink: ") + QCoreApplication::translate("Program", "stopped by %1").arg(SignalName(stopSignal));
}

// Everything that lives from start-up to the end of the process.
struct Run {
    Settings settings;
    WakeStats stats;
    CycleState state;
    HistoryStore store;
    QString historyPath;
    QString dateStamp;
};

// The start line, and which way the packet and the pings will leave.
QString StartLineWithRoute(const Settings& s, ProbePort& probes) {
    const QString route = RouteWords(s.serverAddress, probes.DescribeRoute(s.parsed.server));
    const QString line = StartLine(s, [&probes](const QString& name) { return probes.EthersMac(name).Text(); });
    return route.isEmpty() ? line : line + QStringLiteral("; ") + route;
}

// Without a screen each problem the run tells is a line on standard error.
class ProblemLines : public RunListener {
public:
    void ProblemTold(const QString& text) override {
        std::fprintf(stderr, "zorbelfink: %s\n", PrintableText(text).constData());
        std::fflush(stderr);
    }
};

// The cycle and the completion in the side's window, told to its view (the
// status window) or, without one, to the status lines and problem lines on
// standard error.
void RunCycleIn(Run& run, const WindowSide& side) {
    Settings& s = run.settings;
    RunListener* view = side.view;
    EventPump& pump = side.pump;
    const bool closable = side.closable;
    const bool screen = view != nullptr;
    // Stop signals and workers' wakes end a wait at once, so no wait is cut into slices.
    pump.EndWaitsOn(StopSignalDescriptor(), [] { StopRequested(); });
    pump.EndWaitsOn(MainWakeDescriptor(), TakeMainWakes);
    StopSignalWindow port(side.window);
    RunEvents events;
    StatusLines lines(s, stderr);
    ProblemLines problems;
    if (screen) {
        events.Listen(*view);
    } else {
        lines.FollowTargets(&run.state);
        events.Listen(lines);
        events.Listen(problems);
    }
    RealProbes probes(&run.state.server.resolved);  // the cycle follows edits in the window
    PredictionState prediction = PredictionNone;

    CycleContext cycle{s, run.stats, run.state, port, events, probes, {}, {}, {}};
    if (side.composeCommandLine) cycle.composeCommandLine = [&] { side.composeCommandLine(port); };
    if (side.handleGadgetEvent) cycle.handleGadgetEvent = [&](int gadget) { side.handleGadgetEvent(gadget, port); };
    cycle.updatePrediction = [&] {
        return UpdatePrediction(TickElapsed(TickNow(), run.state.startTick), run.stats, prediction);
    };
    if (!screen) PrintLine(stderr, StartLineWithRoute(s, probes));
    RunCheckCycle(cycle);

    CompletionContext completion{s, run.state, port, events, probes, {}, closable};
    completion.classifyAndSave = [&] {
        const WakeUp wake = FinishedWakeUp(run.state.startTick, run.dateStamp, s, run.state.server.name);
        CountedWake counted;
        FileProblem saveProblem;
        if (!SaveWakeUp(run.historyPath, run.store, wake, counted, &saveProblem)) {
            const QString problem = NotSavedWords(saveProblem);
            events.ShowText(RoleHistory, problem);
            if (!screen) PrintLine(stderr, QStringLiteral("zorbelfink: ") + QCoreApplication::translate("Program", "history: %1").arg(problem));
        }
        // The file was never read: the statistics read at the start still class the linger.
        if (counted.bootClass.isEmpty()) counted = CountWakeUp(run.stats, run.state.server.name, wake);
        return WakeOutcome{counted.bootClass, wake.wakeTimeMs};
    };
    WakeOutcome outcome = CompleteRun(completion);
    if (outcome.bootClass == kBootFail && !closable) {
        PrintLine(stderr, QStringLiteral("zorbelfink: ") +
                              QCoreApplication::translate("Program", "the wake-up took %1 ms (fail); no window to hold open")
                              .arg(outcome.wakeTimeMs));
    }
}

// With a screen the status window; without one the headless view, which
// creates no widget (and runs on a QCoreApplication when that is all there is).
void RunWindowAndCycle(Run& run, ScreenSide* screen) {
    if (screen == nullptr) {
        HeadlessView view;
        RunCycleIn(run, WindowSide{view, view.Pump(), nullptr, false, {}, {}});
        return;
    }
    screen->RunInWindow(run.settings, run.state, [&run](const WindowSide& side) { RunCycleIn(run, side); });
}

// Everything after Qt has started; `screenSide`: a window can be shown, and
// this is what shows it (null headless). `noScreenWhy`: what keeps a screen
// away that the user can mend ("" none known); `tellWhy`: a window was asked
// for, so a run that goes on without one says why.
int RunSequenceTelling(const QStringList& params, ScreenSide* screenSide, const QString& noScreenWhy, bool tellWhy) {
    InstallStopSignals();
    Run run;
    const bool screen = screenSide != nullptr;
    HeadlessParserHooks headlessHooks;
    CountingHooks hooks(screen ? screenSide->Hooks() : headlessHooks);
    const QStringList numberFaults = ParseCommandLine(run.settings, params, hooks);
    // A process that holds a password leaves no core file and lets no other
    // process of the user read its memory.
    if (!run.settings.wakePassword.isEmpty()) prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    TakePasswordFile(run.settings);
    // A stop signal that ended a message box (or came during the intake) ends
    // the program before the run starts, as it would end the run.
    if (const int stopSignal = StopRequested()) {
        if (!screen) PrintLine(stderr, StoppedByLine(stopSignal));
        return ExitCode(run.settings.exitStatus, RunQuit, stopSignal);
    }
    // Asked for the help with no screen: the printed text was the answer.
    if (!screen && headlessHooks.helpShown) return 0;
    if (run.settings.configMode && !screen) {
        PrintLine(stderr, QStringLiteral("zorbelfink: ") +
                              QCoreApplication::translate("Program", "configuration mode needs a screen (%1)")
                                  .arg(noScreenWhy.isEmpty()
                                           ? QCoreApplication::translate("Program", "no display found")
                                           : noScreenWhy));
        return 0;
    }
    if (tellWhy && !screen) {
        PrintLine(stderr, QStringLiteral("zorbelfink: ") +
                              QCoreApplication::translate("Program", "no window (%1); the run goes on without one")
                                  .arg(noScreenWhy));
    }
    if (run.settings.exitStatus && !run.settings.configMode) {
        QStringList faults = CommandLineFaults(run.settings, EthersMac, TargetRoleOf);
        // Headless the parser has printed its notes already; a screen has no window for them yet.
        if (screen) faults = numberFaults + faults;
        if (hooks.unknown > 0 || !faults.isEmpty() || !numberFaults.isEmpty()) {
            TellFaults(faults, screenSide);
            return ExitCode(1, RunBadCommandLine, StopRequested());
        }
    }

    run.historyPath = HistoryFilePath(ProgramPath());
    const Settings& s = run.settings;
    if (s.historyOn && !s.clearHistory && FileExists(run.historyPath)) {
        LoadHistory(run.historyPath, s.serverAddress, run.stats, run.state.server.name, run.store);
    }
    run.store.keepOtherLines = !s.clearHistory;
    run.dateStamp = NowDateStamp();
    run.state.startTick = TickNow();
    RunWindowAndCycle(run, screenSide);
    const int stopSignal = StopRequested();
    if (stopSignal && !screen) PrintLine(stderr, StoppedByLine(stopSignal));
    return ExitCode(s.exitStatus, EndOfCycle(run.state.stage), stopSignal);
}

// The run core as the window module calls it.
int RunSequence(const QStringList& params, ScreenSide* screenSide, const QString& noScreenWhy) {
    return RunSequenceTelling(params, screenSide, noScreenWhy, false);
}

// Ends the process once all is said (flushed) and saved: the exit handlers,
// the static destructors and the libraries' own ends have nothing left to
// write, and a script waits for the exit. (The socket keeper ends with this
// process, by its parent-death signal.) Not after a window: Qt's GUI hands
// the clipboard over as it ends.
[[noreturn]] void EndNow(int code) { ExitHandingOverTeardown(code); }

// A run on a QCoreApplication: no platform plugin, no fonts, no window
// module. `windowProblem`: why the module that a screen asked for did not
// load ("" when none was asked for).
[[noreturn]] void RunHeadless(const QStringList& params, int qtArgc, char** qtArgv, const QString& windowProblem) {
    QCoreApplication app(qtArgc, qtArgv);
    ReleaseQtMessages(false);
    InstallTranslations(ProgramPath());
    const QString why =
        windowProblem.isEmpty()
            ? QString()
            : QCoreApplication::translate("Program", "the window module cannot be loaded: %1").arg(windowProblem);
    // The application's destructor too has nothing to say or save.
    EndNow(RunSequenceTelling(params, nullptr, why, !windowProblem.isEmpty()));
}

}  // namespace

int RunProgram(int argc, char** argv) {
    const QStringList params = ProgramParameters(argc, argv);
    // Answered before Qt's platform starts: no window, no display, no network.
    // Qt sees the program name only: every parameter is ours, and Qt's own
    // options (-platform, -style, -display, ...) would be taken or end the run.
    char name[] = "zorbelfink";
    char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : name, nullptr};
    int qtArgc = 1;
    if (IsStandardOption(params)) {
        // Only the catalogues: no platform, no display.
        QCoreApplication app(qtArgc, qtArgv);
        InstallTranslations(ProgramPath());
        EndNow(PrintStandardOption(params, stdout, stderr));
    }
    // Listen mode needs neither Qt's platform nor a window.
    if (IsListenMode(params)) {
        // Only the catalogues: no platform, no display.
        QCoreApplication app(qtArgc, qtArgv);
        InstallTranslations(ProgramPath());
        EndNow(RunListen(params));
    }
    HoldQtMessages();
    if (!MayHaveScreen(DisplayEnvironment::OfThisProcess())) RunHeadless(params, qtArgc, qtArgv, {});
    const PlatformChoice platform = ChoosePlatform();
    const QString modulePath = WindowModulePath(ProgramPath());
    QString problem;
    if (const WindowEntry entry = LoadWindowModule(modulePath, &problem)) {
        const WindowCall call{ZF_VERSION, qtArgc, qtArgv, &params, &platform, RunSequence};
        const int code = entry(&call);
        if (code != kWrongBuild) return code;
        problem = modulePath + QStringLiteral(": not of release ") + QLatin1String(ZF_VERSION);
    }
    // Without its module no window can open: the run goes on headless, as
    // when a display refuses Qt.
    RunHeadless(params, qtArgc, qtArgv, problem);
}
