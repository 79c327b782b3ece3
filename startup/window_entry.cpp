// The window module's side of a run with a screen: QApplication, the parser's
// message boxes and help viewer, and the status window the cycle runs in.
// Built into zorbelfink-window.so; the program loads it only when a run may
// show a window (startup/window_module.h).
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

#include "common/install_location.h"
#include "common/program_path.h"
#include "resources/help_text.h"
#include "startup/autorun.h"
#include "startup/program_config_hooks.h"
#include "startup/qt_messages.h"
#include "startup/screen_side.h"
#include "startup/translations.h"
#include "startup/window_module.h"
#include "ui/composer.h"
#include "ui/help_viewer.h"
#include "ui/modal_dialog.h"
#include "ui/qt_config_actions.h"
#include "ui/status_window.h"

namespace {

bool HasScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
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

class WindowScreenSide : public ScreenSide {
public:
    ParserHooks& Hooks() override { return hooks_; }

    void TellFaults(const QStringList& faults) override {
        QMessageBox box(QMessageBox::Warning, UnknownParameterTitle(), faults.join(u'\n'), QMessageBox::Ok);
        ExecUntilStopped(box);
    }

    void RunInWindow(Settings& settings, CycleState& state,
                     const std::function<void(const WindowSide&)>& cycle) override {
        int autorunExists = 0;
        if (settings.configMode) {
            QString data;
            autorunExists = ReadAutorunEntry(&data) == 0;
        }
        StatusWindow window(settings, autorunExists);
        for (const auto& [keyword, note] : hooks_.numberNotes) ShowNumberNote(window, keyword, note);
        QtConfigActions actions(ProgramConfigHooks());
        cycle(WindowSide{window, window.Pump(), &window, window.Style() != StyleHidden,
                         [&settings](WindowPort& port) { ComposeCommandLine(settings, port); },
                         [&](int gadget, WindowPort& port) {
                             HandleGadgetEvent(gadget, settings, state, port, actions);
                         }});
    }

private:
    ScreenParserHooks hooks_;
};

}  // namespace

extern "C" int zorbelfink_window_main(const WindowCall* call) {
    if (call == nullptr || call->build == nullptr || std::strcmp(call->build, ZF_VERSION) != 0) return kWrongBuild;
    // The window class (WM_CLASS) that the menu entry's StartupWMClass names,
    // whatever the program file is called.
    QCoreApplication::setApplicationName(QStringLiteral("zorbelfink"));
    int qtArgc = call->qtArgc;
    QApplication app(qtArgc, call->qtArgv);
    // Lets a Wayland desktop match the window to the installed menu entry.
    QGuiApplication::setDesktopFileName(DesktopFileId());
    // A display that took the connection may still refuse Qt: then Qt has
    // fallen back to offscreen, and the run is headless after all.
    const bool screen = HasScreen();
    ReleaseQtMessages(screen);
    InstallTranslations(ProgramPath());
    const QString pluginNote = MissingPluginNote(*call->platform, QGuiApplication::platformName());
    if (!pluginNote.isEmpty()) {
        std::fprintf(stderr, "zorbelfink: %s\n", pluginNote.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    WindowScreenSide side;
    return call->runSequence(*call->params, screen ? &side : nullptr,
                             call->platform->missingPlugin.isEmpty()
                                 ? QString()
                                 : QCoreApplication::translate("Program", "install qt6-wayland for the Wayland display"));
}
