#include <gtest/gtest.h>

#include "tests/support/scripted_window.h"
#include "tests/ui/recording_actions.h"
#include "ui/composer.h"

namespace {

class GadgetHandler : public testing::Test {
protected:
    // Members are initialised in the order they are declared, so window must stay declared above
    // actions, which takes its log.
    GadgetHandler() : actions(window.log) {}
    void Handle(int gadget) { HandleGadgetEvent(gadget, settings, cycle, window, actions); }
    // Fills the window's fields only and leaves no trace in the log, so a test can still expect an
    // empty log after the handler has run.
    void TypeAllFields() {
        window.Type(FieldAdapter, QStringLiteral("192."));
        window.Type(FieldRouter, QStringLiteral("192.168.0.1"));
        window.Type(FieldServer, QStringLiteral("192.168.0.6"));
        window.Type(FieldMac, QStringLiteral("d0.50.99.48.e1.9d"));
        window.Type(FieldRetry, QStringLiteral("500"));
        window.Type(FieldOther, QStringLiteral("history all"));
    }

    Settings settings;
    CycleState cycle;
    ScriptedWindow window;
    RecordingActions actions;
};

// Whichever field reports, all six are read back, as typed.
TEST_F(GadgetHandler, AnyFieldEventRereadsAllSixFields) {
    for (int field : {FieldAdapter, FieldRouter, FieldServer, FieldMac, FieldRetry, FieldOther}) {
        SCOPED_TRACE(field);
        settings = Settings{};
        TypeAllFields();
        Handle(field);
        EXPECT_EQ(settings.adapterPattern, QStringLiteral("192."));
        EXPECT_EQ(settings.routerAddress, QStringLiteral("192.168.0.1"));
        EXPECT_EQ(settings.serverAddress, QStringLiteral("192.168.0.6"));
        EXPECT_EQ(settings.macAddress, QStringLiteral("d0.50.99.48.e1.9d"));
        EXPECT_EQ(settings.retryMs, 1600);
        EXPECT_EQ(settings.otherParameters, QStringLiteral("history all"));
        // The values beside the texts follow every read: the probes take these.
        EXPECT_EQ(settings.parsed.server, ParseIpAddress(QStringLiteral("192.168.0.6")));
        EXPECT_EQ(settings.parsed.router, ParseIpAddress(QStringLiteral("192.168.0.1")));
        EXPECT_EQ(settings.parsed.mac.Text(), QStringLiteral("D0:50:99:48:E1:9D"));
        EXPECT_EQ(settings.parsed.mac.typed, settings.macAddress);
    }
    // The handler writes nothing back into the fields.
    EXPECT_TRUE(window.log->isEmpty()) << window.log->join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window.GetText(FieldRetry), QStringLiteral("500"));
}

// The rows fit a lower bound of four times the ping timeout, but at least 300: with 400 a typed
// 500 becomes 1600 and 1601 stays, while with 70 the product is 280, so a typed 250 becomes 300.
// Negative, empty and non-numeric text ends up at the bound as well.
TEST_F(GadgetHandler, TypedRetryIsBoundedInTheSettingOnly) {
    struct Case {
        const char* typed;
        int32_t pingTimeoutMs;
        int32_t retryMs;
    };
    const Case cases[] = {
        {"500", 400, 1600}, {"2000", 400, 2000}, {"1601", 400, 1601}, {"-5", 400, 1600},
        {"abc", 400, 1600}, {"", 400, 1600},     {"100", 50, 300},    {"250", 70, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Has to be set before the event is handled, since the bound is worked out from it at that
        // moment.
        settings.pingTimeoutMs = c.pingTimeoutMs;
        window.Type(FieldRetry, QString::fromLatin1(c.typed));
        Handle(FieldRetry);
        EXPECT_EQ(settings.retryMs, c.retryMs);
        EXPECT_EQ(window.GetText(FieldRetry), QString::fromLatin1(c.typed));
    }
}

TEST_F(GadgetHandler, TypedFieldsReachTheNextComposedLine) {
    TypeAllFields();
    // One event from any of the fields is enough to bring in all six. The values reach the line
    // through settings, so this has to come before composing.
    Handle(FieldMac);
    ComposeCommandLine(settings, window);
    EXPECT_EQ(settings.commandLine,
              QStringLiteral("adapter 192.* router 192.168.0.1 server 192.168.0.6 "
                             "mac d0.50.99.48.e1.9d retry 1600 history all"));
}

TEST_F(GadgetHandler, CopyMacTakesTheDiscoveredAddressEvenWhenEmpty) {
    cycle.server.mac = ParseMac(QStringLiteral("D0:50:99:48:E1:9D"));
    Handle(ButtonCopyMac);
    EXPECT_EQ(settings.macAddress, cycle.server.mac.typed);
    EXPECT_EQ(window.GetText(FieldMac), cycle.server.mac.typed);

    cycle.server.mac = MacAddress();
    Handle(ButtonCopyMac);
    EXPECT_EQ(settings.macAddress, QString());
    EXPECT_EQ(window.GetText(FieldMac), QString());
}

TEST_F(GadgetHandler, AutorunButtonsMoveTheLedWhateverTheOutcome) {
    actions.status = 1;  // every write fails
    Handle(ButtonAutorunAdd);  // nothing composed yet: nothing stored
    EXPECT_TRUE(window.log->isEmpty());

    // A single space is what ComposeCommandLine gives when no keyword applies. It counts as a
    // composed line, so it is stored, unlike the empty string above.
    settings.commandLine = QStringLiteral(" ");
    Handle(ButtonAutorunAdd);
    EXPECT_TRUE(window.shown.contains(LedAutorun));
    Handle(ButtonAutorunRemove);
    EXPECT_FALSE(window.shown.contains(LedAutorun));
    // The 25 is the number of LedAutorun, so renumbering the gadgets changes these strings. The
    // wording given to the LED is kept in window.words and not in the log, which is why no entry
    // for it appears here.
    EXPECT_EQ(*window.log, (QStringList{QStringLiteral("store autorun [ ]"),
                                        QStringLiteral("visible 25 1"),
                                        QStringLiteral("remove autorun"),
                                        QStringLiteral("visible 25 0")}));
}

TEST_F(GadgetHandler, CopyPutsExactlyTheShownLineOnTheClipboard) {
    settings.retryMs = 1200;
    // Copying takes the text shown in the window, so that text must exist first. It differs from
    // settings.commandLine by the program name in front.
    ComposeCommandLine(settings, window);
    Handle(ButtonCopyCommandLine);
    EXPECT_EQ(actions.clipboard, window.GetText(TextCommandLine));
    EXPECT_EQ(actions.clipboard, QStringLiteral("zorbelfink retry 1200 "));
}

TEST_F(GadgetHandler, HelpRunsWhileTheWindowIsHidden) {
    Handle(ButtonHelp);
    EXPECT_EQ(*window.log, (QStringList{QStringLiteral("hide window"), QStringLiteral("help"),
                                        QStringLiteral("show window")}));
    // StageAdapter is the stage a new CycleState starts in, so reading the help leaves the cycle
    // where it was.
    EXPECT_EQ(cycle.stage, StageAdapter);
}

TEST_F(GadgetHandler, ExitQuitsTheCycle) {
    cycle.stage = StageServer;
    Handle(ButtonExit);
    EXPECT_EQ(cycle.stage, StageQuit);
}

TEST_F(GadgetHandler, ShortcutOnlyForAValidServerAddressOrName) {
    // Filled in beforehand, so that the server value alone decides whether a launcher is
    // requested.
    settings.commandLine = QStringLiteral("server 192.168.0.6 retry 1200 ");
    for (const char* server : {"", "nas_local", "0.0.0.0"}) {
        settings.serverAddress = QString::fromLatin1(server);
        Handle(ButtonShortcut);
    }
    EXPECT_TRUE(window.log->isEmpty());
    settings.serverAddress = QStringLiteral("192.168.0.6");
    Handle(ButtonShortcut);
    settings.serverAddress = QStringLiteral("nas.local");
    // Set by hand because nothing is composed in this test; the launcher gets settings.commandLine
    // as it stands, without the program name.
    settings.commandLine = QStringLiteral("server nas.local retry 1200 ");
    Handle(ButtonShortcut);
    EXPECT_EQ(*window.log,
              (QStringList{QStringLiteral("shortcut 192.168.0.6 [server 192.168.0.6 retry 1200 ]"),
                           QStringLiteral("shortcut nas.local [server nas.local retry 1200 ]")}));
}

TEST_F(GadgetHandler, OtherGadgetsChangeNothing) {
    TypeAllFields();
    cycle.server.mac = ParseMac(QStringLiteral("D0:50:99:48:E1:9D"));
    settings.commandLine = QStringLiteral(" ");
    for (int gadget : {0, int( LedAdapter), int(LabelAdapter), int(InfoAdapter), int(InfoServer), int(NoteRetry),
                       int(TextCommandLine), int(ProgressWake), int(LedHistory), int(LedAutorun), 32, -1}) {
        Handle(gadget);
    }
    EXPECT_TRUE(window.log->isEmpty()) << window.log->join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(settings.adapterPattern, QString());
    EXPECT_EQ(settings.macAddress, QString());
    EXPECT_EQ(settings.retryMs, 500);
    EXPECT_EQ(cycle.stage, StageAdapter);
}

// The result LED says what the last action did, failures included.
TEST_F(GadgetHandler, ResultLedTellsTheLastActionsOutcome) {
    struct Case {
        int button;
        int status;
        const char* description;
    };
    // LedAutorun carries the outcome of the shortcut and copy buttons as well as the autorun ones.
    // Its colour word is green in failing rows too, so the rest of the text is what tells success
    // from failure.
    const Case cases[] = {
        {ButtonAutorunAdd, 0, "green, autorun entry added: it runs this command line at each login"},
        {ButtonAutorunAdd, 1, "green, the autorun entry could not be written"},
        {ButtonAutorunRemove, 0, "green, autorun entry removed"},
        {ButtonAutorunRemove, 1, "green, the autorun entry could not be removed"},
        {ButtonShortcut, 0, "green, desktop launcher created"},
        {ButtonShortcut, 1, "green, the desktop launcher could not be created"},
        {ButtonCopyCommandLine, 0, "green, command line copied to the clipboard"},
    };
    // Both values are needed for the buttons to act at all: the shortcut wants a valid server, and
    // adding the autorun entry wants a line that is not empty.
    settings.serverAddress = QStringLiteral("192.168.0.6");
    settings.commandLine = QStringLiteral("192.168.0.6");
    for (const Case& c : cases) {
        // Drops the previous row's words, so the check below can pass only if this button set new
        // ones.
        window.words.clear();
        actions.status = c.status;
        Handle(c.button);
        ASSERT_TRUE(window.words.contains(LedAutorun)) << c.description;
        EXPECT_EQ(window.words[LedAutorun].name, "Autorun entry");
        EXPECT_EQ(window.words[LedAutorun].description, QString::fromUtf8(c.description));
    }
}

}  // namespace
