// The configuration window as the user meets it: the real StatusWindow on the
// offscreen platform, typed into with key events, its buttons clicked with
// the mouse, and the events handed on as the check cycle does, with the real
// autostart store, desktop launcher, clipboard and help viewer behind them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "common/number_text.h"
#include "common/program_path.h"
#include "probes/address.h"
#include "sequence/cycle_state.h"
#include "startup/autorun.h"
#include "startup/command_line.h"
#include "startup/program_config_hooks.h"
#include "tests/support/qstring_print.h"
#include "tests/support/temp_home.h"
#include "ui/composer.h"
#include "ui/desktop_shortcut.h"
#include "ui/help_viewer.h"
#include "ui/qt_config_actions.h"
#include "ui/status_window.h"

namespace {

// What the program starts with when it has no parameters and no entry.
Settings FreshConfigSettings() {
    Settings s;
    s.configMode = 1;
    s.slowMode = 1;
    s.retryMs = 1200;
    return s;
}

class ConfigWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xdg_.ok());
        ASSERT_TRUE(xdg_.WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
        ASSERT_TRUE(QDir().mkpath(Desktop()));
        window_ = std::make_unique<StatusWindow>(settings_, 0);
        ComposeCommandLine(settings_, *window_);
    }
    void TearDown() override { window_.reset(); }

    // Hands every queued window event on as the check cycle's wait does.
    void DeliverEvents() {
        for (int i = 0; i < 1000; ++i) {
            const WindowEvent e = window_->WaitEvent(0);
            if (e.kind == EventNone) return;
            if (e.kind == EventGadget) HandleGadgetEvent(e.gadget, settings_, cycle_, *window_, actions_);
        }
        ADD_FAILURE() << "the window kept reporting events";
    }
    // Replaces a field's text by typing, as a user who selected it all.
    void Type(int gadget, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(window_->GadgetWidget(gadget));
        ASSERT_NE(edit, nullptr) << gadget;
        edit->selectAll();
        if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
        else QTest::keyClicks(edit, text);
        DeliverEvents();
    }
    void Press(int gadget) {
        auto* button = qobject_cast<QAbstractButton*>(window_->GadgetWidget(gadget));
        ASSERT_NE(button, nullptr) << gadget;
        QTest::mouseClick(button, Qt::LeftButton);
        DeliverEvents();
    }
    void Compose() { ComposeCommandLine(settings_, *window_); }
    bool LedAutorunShown() { return !window_->GadgetWidget(LedAutorun)->isHidden(); }
    // Not ~/Desktop, so a launcher found there proves user-dirs.dirs was read.
    QString Desktop() const { return xdg_.home() + QStringLiteral("/Schreibtisch"); }
    QStringList DesktopFiles() { return QDir(Desktop()).entryList(QDir::Files); }
    void TypeAllFields() {
        Type(FieldAdapter, QStringLiteral("192."));
        Type(FieldRouter, QStringLiteral("192.168.0.1"));
        Type(FieldServer, QStringLiteral("192.168.0.6"));
        Type(FieldMac, QStringLiteral("d0:50:99:48:e1:9d"));
        Type(FieldRetry, QStringLiteral("500"));
        Type(FieldOther, QStringLiteral(" history all "));
        Compose();
    }

    static constexpr const char* kTypedLine =
        "adapter 192.* router 192.168.0.1 server 192.168.0.6 mac d0:50:99:48:e1:9d retry 1600 "
        "history all";

    TempHome xdg_;
    Settings settings_ = FreshConfigSettings();
    CycleState cycle_;
    QtConfigActions actions_{ProgramConfigHooks()};
    std::unique_ptr<StatusWindow> window_;
};

TEST_F(ConfigWindow, ShowingTheWindowIsNoFieldEvent) {
    // The first field takes the focus as the window appears; that must not
    // re-read the fields (which would bound the retry time to 1600 at once).
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_->Window(), 1000));
    EXPECT_EQ(window_->WaitEvent(100).kind, EventNone);
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    Compose();
    EXPECT_EQ(settings_.commandLine, QStringLiteral("retry 1200 "));
}

TEST_F(ConfigWindow, TypedFieldsBecomeTheSettingsAndTheCommandLine) {
    EXPECT_EQ(settings_.commandLine, QStringLiteral("retry 1200 "));
    EXPECT_EQ(window_->GetText(TextCommandLine), QStringLiteral("zorbelfink retry 1200 "));

    TypeAllFields();
    EXPECT_EQ(settings_.adapterPattern, QStringLiteral("192."));
    EXPECT_EQ(settings_.routerAddress, QStringLiteral("192.168.0.1"));
    EXPECT_EQ(settings_.serverAddress, QStringLiteral("192.168.0.6"));
    EXPECT_EQ(settings_.macAddress, QStringLiteral("d0:50:99:48:e1:9d"));
    EXPECT_EQ(settings_.retryMs, 1600);
    EXPECT_EQ(window_->GetText(FieldRetry), QStringLiteral("500"));
    EXPECT_EQ(settings_.otherParameters, QStringLiteral(" history all "));
    EXPECT_EQ(settings_.commandLine, QString::fromLatin1(kTypedLine));
    EXPECT_EQ(window_->GetText(TextCommandLine), QStringLiteral("zorbelfink ") + kTypedLine);

    Type(FieldRetry, QStringLiteral("2000"));
    Type(FieldServer, QStringLiteral("nas_local"));
    Type(FieldOther, QString());
    Compose();
    EXPECT_EQ(settings_.commandLine,
              QStringLiteral("adapter 192.* router 192.168.0.1 mac d0:50:99:48:e1:9d retry 2000 "));
    // a host name is kept as typed
    Type(FieldServer, QStringLiteral("NAS.local"));
    Compose();
    EXPECT_EQ(settings_.commandLine,
              QStringLiteral("adapter 192.* router 192.168.0.1 server NAS.local mac d0:50:99:48:e1:9d retry 2000 "));
}

TEST_F(ConfigWindow, CopyPutsTheShownCommandLineOnTheClipboard) {
    TypeAllFields();
    QGuiApplication::clipboard()->setText(QStringLiteral("something older"));
    Press(ButtonCopyCommandLine);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window_->GetText(TextCommandLine));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("zorbelfink ") + kTypedLine);
    // Pasted into a shell, the first word is the program as it is built.
    const QStringList words = SplitTokens(QGuiApplication::clipboard()->text());
    ASSERT_FALSE(words.isEmpty());
    EXPECT_EQ(words.first(), QFileInfo(QStringLiteral(ZF_BINARY)).fileName());
}

TEST_F(ConfigWindow, AutorunButtonsWriteAndRemoveTheEntry) {
    EXPECT_FALSE(LedAutorunShown());
    TypeAllFields();
    Press(ButtonAutorunAdd);
    const QString entry = AutorunEntryPath();
    EXPECT_TRUE(entry.startsWith(xdg_.config() + QStringLiteral("/autostart/"))) << entry.toStdString();
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_EQ(DesktopFileProblems(entry), QString());
    QString data;
    ASSERT_EQ(ReadAutorunEntry(&data), 0);
    EXPECT_TRUE(data.startsWith(QLatin1Char('"') + ProgramPath() + QLatin1Char('"'))) << data.toStdString();
    // What the next start without parameters takes as its command line.
    EXPECT_EQ(AutorunCommandLine(data), QString::fromLatin1(kTypedLine) + QStringLiteral(" gui"));
    EXPECT_TRUE(LedAutorunShown());

    Press(ButtonAutorunRemove);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_NE(ReadAutorunEntry(&data), 0);
    EXPECT_FALSE(LedAutorunShown());

    // Removing again finds nothing to delete; the LED still follows the button.
    Press(ButtonAutorunRemove);
    EXPECT_FALSE(LedAutorunShown());
}

TEST_F(ConfigWindow, ShortcutButtonWritesALauncherOnlyForAValidServer) {
    TypeAllFields();
    Press(ButtonShortcut);
    const QString launcher = Desktop() + QStringLiteral("/zorbelfink 192.168.0.6.desktop");
    ASSERT_EQ(DesktopFiles(), QStringList{QFileInfo(launcher).fileName()});
    EXPECT_EQ(DesktopFileProblems(launcher), QString());
    EXPECT_TRUE(QFileInfo(launcher).isExecutable());

    for (const QString& server : {QStringLiteral("192.168.0"), QStringLiteral("0.0.0.0"), QString()}) {
        SCOPED_TRACE(server.toStdString());
        Type(FieldServer, server);
        Compose();
        Press(ButtonShortcut);
        EXPECT_EQ(DesktopFiles().size(), 1);
    }
}

TEST_F(ConfigWindow, CopyMacButtonTakesTheDiscoveredAddress) {
    Type(FieldMac, QStringLiteral("typed"));
    cycle_.server.mac = ParseMac(QStringLiteral("D0:50:99:48:E1:9D"));
    Press(ButtonCopyMac);
    EXPECT_EQ(window_->GetText(FieldMac), QStringLiteral("D0:50:99:48:E1:9D"));
    EXPECT_EQ(settings_.macAddress, QStringLiteral("D0:50:99:48:E1:9D"));
    Compose();
    // Any field event re-reads the retry field, and 1200 is below the 1600 bound.
    EXPECT_EQ(settings_.commandLine, QStringLiteral("mac D0:50:99:48:E1:9D retry 1600 "));
}

TEST_F(ConfigWindow, HelpButtonHidesTheWindowWhileTheViewerRuns) {
    ASSERT_TRUE(window_->Window()->isVisible());
    bool viewerSeen = false;
    bool windowHiddenMeanwhile = false;
    QString viewerTitle;
    // The viewer blocks in its own loop; a timer finds it there and closes it
    // with Escape. Bounded: after 5 s every dialog is closed regardless.
    int polls = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        HelpWindow* viewer = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* help = dynamic_cast<HelpWindow*>(w); help && help->isVisible()) viewer = help;
        if (viewer) {
            viewerSeen = true;
            windowHiddenMeanwhile = !window_->Window()->isVisible();
            viewerTitle = viewer->windowTitle();
            QTest::keyClick(viewer, Qt::Key_Escape);
        } else if (++polls > 250) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
        }
    });
    poll.start();
    Press(ButtonHelp);
    poll.stop();
    EXPECT_TRUE(viewerSeen);
    EXPECT_TRUE(windowHiddenMeanwhile);
    EXPECT_EQ(viewerTitle, QStringLiteral("Help - Zorbelfink v1.44 - wake-on-LAN and confirm"));
    EXPECT_TRUE(window_->Window()->isVisible());
    EXPECT_NE(cycle_.stage, StageQuit);
}

// Keyboard alone: Enter and Return press the focused button, and each action
// button has a key of its own, named in its tooltip.
TEST_F(ConfigWindow, EveryButtonAnswersTheKeyboard) {
    const struct {
        int button;
        QKeySequence key;
    } buttons[] = {
        {ButtonCopyMac, QKeySequence(Qt::ALT | Qt::Key_M)},
        {ButtonAutorunAdd, QKeySequence(Qt::ALT | Qt::Key_A)},
        {ButtonAutorunRemove, QKeySequence(Qt::ALT | Qt::Key_R)},
        {ButtonShortcut, QKeySequence(Qt::ALT | Qt::Key_L)},
        {ButtonCopyCommandLine, QKeySequence(Qt::ALT | Qt::Key_C)},
        {ButtonHelp, QKeySequence(Qt::Key_F1)},
        {ButtonExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    QWidget* top = window_->Window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    // The next gadget event within a second (a shortcut's click comes late).
    const auto nextGadget = [this] {
        for (int i = 0; i < 50; ++i) {
            const WindowEvent e = window_->WaitEvent(20);
            if (e.kind == EventGadget) return e.gadget;
        }
        return 0;
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.key.toString().toStdString());
        auto* button = qobject_cast<QAbstractButton*>(window_->GadgetWidget(b.button));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->toolTip().endsWith(QStringLiteral(" (") + b.key.toString(QKeySequence::NativeText) + u')'))
            << button->toolTip().toStdString();
        const auto drain = [this] {
            for (int i = 0; i < 100 && window_->WaitEvent(0).kind != EventNone; ++i) {
            }
        };
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            button->setFocus(Qt::TabFocusReason);
            drain();  // the field that lost the focus reports it
            QTest::keyClick(button, key);
            EXPECT_EQ(nextGadget(), b.button) << "key " << key;
        }
        // The shortcut, typed while an edit field has the focus.
        window_->GadgetWidget(FieldServer)->setFocus(Qt::TabFocusReason);
        drain();
        QTest::keySequence(top, b.key);
        EXPECT_EQ(nextGadget(), b.button);
    }
}

TEST_F(ConfigWindow, ExitButtonEndsTheCycle) {
    TypeAllFields();
    EXPECT_NE(cycle_.stage, StageQuit);
    Press(ButtonExit);
    EXPECT_EQ(cycle_.stage, StageQuit);
    // Exit writes nothing.
    EXPECT_FALSE(QFileInfo::exists(AutorunEntryPath()));
    EXPECT_TRUE(DesktopFiles().isEmpty());
}

}  // namespace
