#include "startup/main_sequence.h"

#include <sys/prctl.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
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
#include "startup/exit_status.h"
#include "startup/headless_parser_hooks.h"
#include "startup/listen_mode.h"
#include "startup/password_file.h"
#include "startup/platform_choice.h"
#include "startup/program_config_hooks.h"
#include "startup/qt_messages.h"
#include "startup/real_probes.h"
#include "startup/standard_options.h"
#include "startup/translations.h"
#include "ui/composer.h"
#include "ui/help_viewer.h"
#include "ui/modal_dialog.h"
#include "ui/qt_config_actions.h"
#include "ui/status_window.h"
#include "view/headless_view.h"
#include "view/status_lines.h"
#include "view/stop_signal_window.h"

namespace {

bool HasScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void PrintLine(std::FILE* out, const QString& text) {
    std::fprintf(out, "%s\n", text.toLocal8Bit().constData());
    std::fflush(out);
}

class ScreenParserHooks : public ParserHooks {
public:
    int ReadAutorun(QString* data) override { return ReadAutorunEntry(data); }
    void ReportUnknown(const QString& token) override {
        QMessageBox box(QMessageBox::Warning, UnknownParameterTitle(), UnknownParameterText(token),
                        QMessageBox::Ok);
        ExecUntilStopped(box);
    }
    // Kept for the window, which does not exist yet.
    void ReportNumber(const QString& keyword, const QString& note) override {
        numberNotes.append({keyword, note});
    }
    void ShowHelp() override { HelpViewer(HelpViewerTitle(), QString(), HelpText()); }

    QList<std::pair<QString, QString>> numberNotes;  // keyword, note
};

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
void TellFaults(const QStringList& faults, bool screen) {
    if (faults.isEmpty()) return;
    if (screen) {
        QMessageBox box(QMessageBox::Warning, UnknownParameterTitle(), faults.join(u'\n'), QMessageBox::Ok);
        ExecUntilStopped(box);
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
    QList<std::pair<QString, QString>> numberNotes;  // keyword, note; for the window's tooltips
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

// The cycle and the completion in `window`, whose waits `pump` runs, told
// to `view` (the status window) or, without one, to the status lines and
// problem lines on standard error. `closable`: the user can close the
// window, so a failed wake may hold it open.
void RunCycleIn(Run& run, WindowPort& window, EventPump& pump, RunListener* view, bool closable) {
    Settings& s = run.settings;
    const bool screen = view != nullptr;
    // Stop signals and workers' wakes end a wait at once, so no wait is cut into slices.
    pump.EndWaitsOn(StopSignalDescriptor(), [] { StopRequested(); });
    pump.EndWaitsOn(MainWakeDescriptor(), TakeMainWakes);
    StopSignalWindow port(window);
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
    QtConfigActions actions(ProgramConfigHooks());
    PredictionState prediction = PredictionNone;

    CycleContext cycle{s, run.stats, run.state, port, events, probes, {}, {}, {}};
    cycle.composeCommandLine = [&] { ComposeCommandLine(s, port); };
    cycle.handleGadgetEvent = [&](int gadget) {
        HandleGadgetEvent(gadget, s, run.state, port, actions);
    };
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
void RunWindowAndCycle(Run& run, bool screen) {
    if (!screen) {
        HeadlessView view;
        RunCycleIn(run, view, view.Pump(), nullptr, false);
        return;
    }
    int autorunExists = 0;
    if (run.settings.configMode) {
        QString data;
        autorunExists = ReadAutorunEntry(&data) == 0;
    }
    StatusWindow window(run.settings, autorunExists);
    for (const auto& [keyword, note] : run.numberNotes) ShowNumberNote(window, keyword, note);
    RunCycleIn(run, window, window.Pump(), &window, window.Style() != StyleHidden);
}

// Everything after Qt has started; `screen`: a window can be shown.
// `noScreenWhy`: what keeps a screen away that the user can mend ("" none known).
int RunSequence(const QStringList& params, bool screen, const QString& noScreenWhy = {}) {
    InstallStopSignals();
    Run run;
    ScreenParserHooks screenHooks;
    HeadlessParserHooks headlessHooks;
    CountingHooks hooks(screen ? static_cast<ParserHooks&>(screenHooks) : headlessHooks);
    const QStringList numberFaults = ParseCommandLine(run.settings, params, hooks);
    // A process that holds a password leaves no core file and lets no other
    // process of the user read its memory.
    if (!run.settings.wakePassword.isEmpty()) prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    TakePasswordFile(run.settings);
    run.numberNotes = screenHooks.numberNotes;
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
    if (run.settings.exitStatus && !run.settings.configMode) {
        QStringList faults = CommandLineFaults(run.settings, EthersMac, TargetRoleOf);
        // Headless the parser has printed its notes already; a screen has no window for them yet.
        if (screen) faults = numberFaults + faults;
        if (hooks.unknown > 0 || !faults.isEmpty() || !numberFaults.isEmpty()) {
            TellFaults(faults, screen);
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
    RunWindowAndCycle(run, screen);
    const int stopSignal = StopRequested();
    if (stopSignal && !screen) PrintLine(stderr, StoppedByLine(stopSignal));
    return ExitCode(s.exitStatus, EndOfCycle(run.state.stage), stopSignal);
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
        return PrintStandardOption(params, stdout, stderr);
    }
    // Listen mode needs neither Qt's platform nor a window.
    if (IsListenMode(params)) {
        // Only the catalogues: no platform, no display.
        QCoreApplication app(qtArgc, qtArgv);
        InstallTranslations(ProgramPath());
        return RunListen(params);
    }
    HoldQtMessages();
    if (!MayHaveScreen(DisplayEnvironment::OfThisProcess())) {
        int code = 0;
        {
            // No platform plugin, no fonts: the headless run needs none.
            QCoreApplication app(qtArgc, qtArgv);
            ReleaseQtMessages(false);
            InstallTranslations(ProgramPath());
            code = RunSequence(params, false);
        }
        // All is said and saved. The libraries' exit handlers would only page
        // in code of the widget libraries that this run never used (some
        // 1.6 MB, the peak of the whole run), so it ends without them.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    const PlatformChoice platform = ChoosePlatform();
    // The window class (WM_CLASS) that the menu entry's StartupWMClass names,
    // whatever the program file is called.
    QCoreApplication::setApplicationName(QStringLiteral("zorbelfink"));
    QApplication app(qtArgc, qtArgv);
    // Lets a Wayland desktop match the window to the installed menu entry.
    QGuiApplication::setDesktopFileName(DesktopFileId());
    // A display that took the connection may still refuse Qt: then Qt has
    // fallen back to offscreen, and the run is headless after all.
    const bool screen = HasScreen();
    ReleaseQtMessages(screen);
    InstallTranslations(ProgramPath());
    const QString pluginNote = MissingPluginNote(platform, QGuiApplication::platformName());
    if (!pluginNote.isEmpty()) PrintLine(stderr, QStringLiteral("zorbelfink: ") + pluginNote);
    return RunSequence(params, screen,
                       platform.missingPlugin.isEmpty()
                           ? QString()
                           : QCoreApplication::translate("Program", "install qt6-wayland for the Wayland display"));
}
