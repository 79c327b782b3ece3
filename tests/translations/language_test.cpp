// The program in the language the environment asks for: German with
// LANG=de_DE.UTF-8 (and LC_ALL), English with LANG=C. The binary's main sets
// the variables before Qt starts, and QLocale reads them itself, so no system
// locale has to be installed. What scripts and files rely on never changes.
#include <gtest/gtest.h>

#include <errno.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "history/history_file.h"
#include "resources/help_text.h"
#include <linux/ethtool.h>

#include "common/desktop_entry.h"
#include "sequence/cycle_words.h"
#include "sequence/give_up_hint.h"
#include "sequence/history_words.h"
#include "sequence/led_words.h"
#include "sequence/listen_words.h"
#include "sequence/start_line.h"
#include "sequence/wake_on_words.h"
#include "startup/autorun.h"
#include "startup/command_line.h"
#include "startup/exit_status.h"
#include "startup/password_file.h"
#include "startup/standard_options.h"
#include "startup/translations.h"
#include "tests/support/qstring_print.h"
#include "tests/support/scripted_window.h"
#include "ui/composer.h"
#include "ui/desktop_shortcut.h"
#include "ui/status_window.h"
#include "view/status_lines.h"

namespace {

constexpr bool kGerman = ZF_TEST_GERMAN;

// German or English, as this binary's language asks.
QString Said(const char* german, const char* english) {
    return QString::fromUtf8(kGerman ? german : english);
}

// One suite name per language, so that each binary's tests are told apart.
class Language : public testing::Test {
protected:
    static void SetUpTestSuite() { loaded_ = InstallTranslations(QStringLiteral(ZF_TEST_PROGRAM)); }
    static int loaded_;
};
int Language::loaded_ = 0;
using ZF_TEST_SUITE = Language;

TEST_F(ZF_TEST_SUITE, TheEnvironmentDecidesTheLocale) {
    EXPECT_EQ(QLocale().language(), kGerman ? QLocale::German : QLocale::C);
    // Qt's catalogue and ours for German; none is needed for English.
    EXPECT_EQ(loaded_, kGerman ? 2 : 0);
}

TEST_F(ZF_TEST_SUITE, ConfigurationWindowCaptionsTooltipsAndNames) {
    Settings s;
    s.configMode = 1;
    StatusWindow window(s, 1);
    const struct {
        int gadget;
        const char* german;
        const char* english;
    } captions[] = {
        {LabelAdapter, "Adapter (lokale IP)", "Adapter (local IP)"},
        {LabelRouter, "Router-IP-Adresse", "Router IP address"},
        {LabelServer, "Server-IP-Adresse", "Server IP address"},
        {LabelMac, "MAC-Adresse", "MAC address"},
        {LabelRetry, "Wartezeit (ms)", "Retry time (msec)"},
        {LabelOther, "Weitere (s. Hilfe)", "Other (see help)"},
        {LabelCommandLine, "Befehlszeile", "Command line"},
    };
    for (const auto& c : captions) {
        auto* label = qobject_cast<QLabel*>(window.GadgetWidget(c.gadget));
        ASSERT_NE(label, nullptr) << c.english;
        EXPECT_EQ(label->text(), Said(c.german, c.english));
    }
    EXPECT_EQ(window.GadgetWidget(FieldRouter)->toolTip(),
              Said("Ein stets eingeschaltetes Gerät zum Anpingen, meist ein Router, leer lassen, wenn nicht gebraucht",
                   "Some always-on device to ping, typically a router, leave empty if not needed"));
    EXPECT_EQ(window.GadgetWidget(ButtonExit)->accessibleName(), Said("Beenden", "Exit"));
    EXPECT_EQ(window.GadgetWidget(ButtonExit)->toolTip(), Said("Zorbelfink beenden (Strg+Q)", "Exit zorbelfink (Ctrl+Q)"));
    EXPECT_EQ(window.GadgetWidget(LedRouter)->accessibleDescription(),
              Said("weiß, noch nicht geprüft", "white, not checked yet"));
    EXPECT_TRUE(window.Window()->windowTitle().endsWith(Said("Wake-on-LAN mit Bestätigung", "wake-on-LAN and confirm")));
    const QString dir = QStringLiteral(ZF_ARTIFACT_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(window.Window()->grab().save(dir + (kGerman ? "/status_config_de.png" : "/status_config_C.png")));
    // Every caption still fits its box on one line.
    for (const auto& c : captions) {
        auto* label = qobject_cast<QLabel*>(window.GadgetWidget(c.gadget));
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << c.english;
    }
}

TEST_F(ZF_TEST_SUITE, LedWordsMessageBoxUsageAndQtsOwnTexts) {
    EXPECT_EQ(LedWords(LedSubject(LedServer, "198.51.100.2"), LedGreen, AnsweredWords(3)).description,
              Said("grün, antwortet in 3 ms", "green, answered in 3 ms"));
    // The reason of a red LED, with the value as typed.
    EXPECT_EQ(LedWords(LedSubject(LedRouter, "nas.local"), LedRed, UnresolvedInfo("nas.local")).toolTip,
              Said("nas.local lässt sich nicht auflösen", "cannot resolve nas.local"));
    EXPECT_EQ(NoAnswerWithinWords(1200), Said("keine Antwort binnen 1.2 s", "no answer within 1.2 s"));
    EXPECT_EQ(UnknownParameterText("fast"), Said("Unbekannter Parameter: fast", "Unknown parameter: fast"));
    EXPECT_TRUE(UsageText().startsWith(Said("Aufruf: zorbelfink", "Usage: zorbelfink")));
    // Qt's own catalogue: the context menu of an edit field.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), Said("&Rückgängig", "&Undo"));
    EXPECT_TRUE(HelpViewerTitle().endsWith(Said("Wake-on-LAN mit Bestätigung", "wake-on-LAN and confirm")));
}

// The help text of the language, embedded as it stands in the tree, keeps
// the English text's byte rules: 7-bit ASCII, CR LF pairs, lines of at most
// 83 characters, the title and each heading underlined to their length.
TEST_F(ZF_TEST_SUITE, HelpTextOfTheLanguageKeepsTheByteRules) {
    QFile source(QStringLiteral(ZF_SOURCE_DIR) + (kGerman ? "/resources/help_de.txt" : "/resources/help.txt"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    EXPECT_EQ(HelpTextBlock(), text);
    const qsizetype breaks = text.count("\r\n");
    ASSERT_GT(breaks, 100);
    EXPECT_EQ(text.count('\r'), breaks);
    EXPECT_EQ(text.count('\n'), breaks);
    EXPECT_TRUE(text.endsWith("\r\n"));
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].chopped(1);
        EXPECT_LE(line.size(), 83) << "line " << i + 1;
        for (char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "line " << i + 1 << " byte " << int(ch);
        // An underline (not the full-width rules) is as long as its heading.
        if (i > 0 && !line.isEmpty() && line.count('-') == line.size() && line.size() != 79) {
            EXPECT_EQ(line.size(), lines[i - 1].size() - 1) << "line " << i + 1;
        }
    }
    EXPECT_TRUE(lines[0].startsWith("Zorbelfink v1.44 - "));
    EXPECT_TRUE(text.contains(kGerman ? "Parameter der Befehlszeile\r\n" : "Commandline parameters\r\n"));
    EXPECT_TRUE(text.contains("MIT License"));
}

// Parser hooks that take every note and ask for nothing.
struct QuietHooks : ParserHooks {
    int ReadAutorun(QString*) override { return 1; }
    void ReportUnknown(const QString& token) override { unknown.append(token); }
    void ReportNumber(const QString&, const QString& note) override { notes.append(note); }
    void ShowHelp() override {}
    QStringList unknown;
    QStringList notes;
};

// The notes on numbers and ports that the parser gives (the retry tooltip,
// the `status` fault lines), with the keyword and the value as typed.
TEST_F(ZF_TEST_SUITE, NumberNotesOfTheParser) {
    const struct {
        QStringList params;
        const char* german;
        const char* english;
    } cases[] = {
        {{"retry", "fast"}, "retry 'fast' ist keine Zahl; 1200 wird verwendet", "retry 'fast' is not a number; 1200 is used"},
        {{"timeout", "-5"}, "timeout '-5' ist negativ; 0 wird verwendet", "timeout '-5' is negative; 0 is used"},
        {{"linger"}, "linger hat keinen Wert; 0 wird verwendet", "linger has no value; 0 is used"},
        {{"color", "1", "x"}, "color (Hintergrund) 'x' ist keine Zahl; 0 wird verwendet",
         "color back value 'x' is not a number; 0 is used"},
        {{"service", "70000"}, "service '70000' ist kein Port (1 bis 65535); es wird kein Port geprüft",
         "service '70000' is not a port (1 to 65535); no port is checked"},
        {{"wakeport"}, "wakeport hat keinen Port; der Standardport wird verwendet",
         "wakeport has no port; the default port is used"},
        {{"broadcast"}, "broadcast hat keine Adresse; nur der übliche Rundruf wird gesendet",
         "broadcast has no address; only the usual broadcast is sent"},
    };
    for (const auto& c : cases) {
        QuietHooks hooks;
        Settings s;
        ParseCommandLine(s, c.params, hooks);
        EXPECT_EQ(hooks.notes, QStringList{Said(c.german, c.english)}) << c.english;
    }
}

// The lines of a run without a screen: the start line, the LED lines, the
// stop and the `status` faults. Addresses and MACs stay as typed.
TEST_F(ZF_TEST_SUITE, HeadlessRunLines) {
    Settings s;
    s.serverAddress = "198.51.100.2";
    s.routerAddress = "198.51.100.1";
    s.macAddress = "00:11:22:33:44:55";
    s.retryMs = 700;
    s.timeoutMs = 1500;
    s.broadcastAddress = "nas.local";
    ParseTypedAddresses(s);  // as the parser leaves them
    const auto noEthers = [](const QString&) { return QString(); };
    const struct {
        QString line;
        const char* german;
        const char* english;
    } lines[] = {
        {StartLine(s, noEthers), "zorbelfink: wecke 00:11:22:33:44:55, prüfe 198.51.100.2 alle 700 ms, gebe nach 1.5 s auf",
         "zorbelfink: waking 00:11:22:33:44:55, checking 198.51.100.2 every 700 ms, giving up after 1.5 s"},
        {StartLine(Settings{}, noEthers), "zorbelfink: kein Server zu prüfen", "zorbelfink: no server to check"},
        {StatusLines::StatusLine(RoleRouter, LedGreen, s, nullptr), "zorbelfink: Router 198.51.100.1: grün",
         "zorbelfink: router 198.51.100.1: green"},
        {StatusLines::StatusLine(RoleHistory, LedRed, s, nullptr), "zorbelfink: Verlauf: rot",
         "zorbelfink: history: red"},
        {SignalName(40), "Signal 40", "signal 40"},
        {CommandLineFaults(s, noEthers, [](const IpAddress&) { return TargetElsewhere; }).join(u'|'),
         "broadcast 'nas.local': keine IPv4-Adresse", "broadcast 'nas.local': not an IPv4 address"},
    };
    for (const auto& l : lines) EXPECT_EQ(l.line, Said(l.german, l.english));
    EXPECT_EQ(SignalName(2), "SIGINT");
}

// What listen tells on the machine that should wake, the hint of a run that
// gives up, the ping and password faults. Names, MACs, ports and the
// commands to type stay as they are.
TEST_F(ZF_TEST_SUITE, ListenWakeOnHintsAndFaults) {
    LinkFacts link;
    link.name = "eth0";
    link.mac = "00:11:22:33:44:55";
    WakeOnFacts off;
    off.state = WakeOnKnown;
    off.supported = WAKE_MAGIC | WAKE_PHY;
    MagicSighting udp;
    udp.interfaceName = "eth0";
    udp.sourceAddress = "198.51.100.7";
    udp.port = 9;
    udp.targetMac = "00:11:22:33:44:55";
    udp.passwordBytes = 6;
    ListenPlan ports;
    ports.udpPorts = {9, 7};
    GiveUpFacts behind;
    behind.route.found = 1;
    behind.route.interfaceName = "eth0";
    behind.route.gatewayAddress = "198.51.100.1";
    QString password;
    const struct {
        QString line;
        const char* german;
        const char* english;
    } lines[] = {
        {WakeOnReport(link, off).first(), "eth0: Wake-on d, unterstützt pg: Wecken per Magic Packet ist aus",
         "eth0: Wake-on d, supports pg: magic packet wake is off"},
        {WakeOnReport(link, off).value(1), "  jetzt einschalten: sudo ethtool -s eth0 wol g",
         "  arm it now: sudo ethtool -s eth0 wol g"},
        {WakeOnReport(link, {WakeOnRefused, EPERM, 0, 0, {}}).join(u'|'),
         "eth0: die Wake-on-Einstellung kann nur root lesen: sudo zorbelfink listen oder sudo ethtool eth0",
         "eth0: reading the Wake-on setting needs root: sudo zorbelfink listen, or sudo ethtool eth0"},
        {SightingLine("12:00:00.000", udp, {link}),
         "12:00:00.000 eth0: Magic Packet für 00:11:22:33:44:55, für diesen Rechner (eth0), von 198.51.100.7 "
         "(MAC nicht gesehen) an UDP-Port 9, SecureOn-Passwort mit 6 Bytes",
         "12:00:00.000 eth0: magic packet for 00:11:22:33:44:55, for this machine (eth0), from 198.51.100.7 "
         "(MAC not seen) to UDP port 9, SecureOn password of 6 bytes"},
        {ListenPlanLines(ports).first(), "beobachte die UDP-Ports 9, 7 auf jeder Schnittstelle",
         "watching UDP ports 9, 7 on every interface"},
        {ListenPlanLines(ports).value(1).left(34), "rohe EtherType-0x0842-Rahmen und U",
         "raw EtherType 0x0842 frames and UD"},
        {GiveUpHint(behind).left(52), "Hinweis: der Server liegt hinter dem Router 198.51.1",
         "hint: the server is behind the router 198.51.100.1, "},
        {IcmpUnavailableAdvice().left(45), "Ping nicht möglich: kein ICMP-Socket erlaubt.",
         "cannot ping: no ICMP socket allowed. Allow pi"},
        {AdapterInfoText({"mediabox", "198.51.100.3", {"198.51.100.3"}, {"02:00:00:00:00:03"}}),
         "mediabox 198.51.100.3 1 Adapter\r\n1 - 198.51.100.3 - 02:00:00:00:00:03",
         "mediabox 198.51.100.3 1 adapter(s)\r\n1 - 198.51.100.3 - 02:00:00:00:00:03"},
        {ReadPasswordFile(QString(), &password), "password '@' nennt keine Datei", "password '@' names no file"},
    };
    for (const auto& l : lines) EXPECT_EQ(l.line, Said(l.german, l.english));
}

// The entries the program writes keep their Comment in English, for every
// user of the desktop, and add the user's language beside it.
TEST_F(ZF_TEST_SUITE, AutorunAndLauncherEntriesAddTheLanguage) {
    const QString dir = QDir::tempPath() + QStringLiteral("/zf_language_") + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString autorun = dir + QStringLiteral("/autorun.desktop");
    ASSERT_EQ(StoreAutorunEntryAt(autorun, QStringLiteral("/usr/bin/zorbelfink"), QStringLiteral("server 198.51.100.2 ")), 0);
    ASSERT_EQ(CreateDesktopShortcutAt(dir, QStringLiteral("/usr/bin/zorbelfink"), QStringLiteral("198.51.100.2"),
                                      QStringLiteral("server 198.51.100.2 ")),
              0);
    const QString launcher = dir + u'/' + LauncherFileName(QStringLiteral("198.51.100.2"));
    const struct {
        QString file;
        const char* english;
        const char* german;
    } entries[] = {
        {autorun, "Wake a computer on the network at logon", "Bei der Anmeldung einen Rechner im Netzwerk wecken"},
        {launcher, "Wake 198.51.100.2 and wait until it answers", "198.51.100.2 wecken und warten, bis er antwortet"},
    };
    for (const auto& e : entries) {
        QString comment, german;
        EXPECT_EQ(ReadDesktopKey(e.file, QStringLiteral("Comment"), &comment), 0);
        EXPECT_EQ(comment, QString::fromUtf8(e.english));
        EXPECT_EQ(ReadDesktopKey(e.file, QStringLiteral("Comment[de]"), &german) == 0, kGerman) << e.english;
        EXPECT_EQ(german, kGerman ? QString::fromUtf8(e.german) : QString()) << e.english;
    }
    QDir(dir).removeRecursively();
}

// Why the history was not saved, with the path as it is.
TEST_F(ZF_TEST_SUITE, HistoryProblems) {
    const QString dir = QDir::tempPath() + QStringLiteral("/zf_history_language_") +
                        QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile blocker(dir + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    HistoryStore store;
    FileProblem nowhere, notAFolder;
    EXPECT_EQ(SaveHistory(QString(), store, &nowhere), 0);
    EXPECT_EQ(SaveHistory(dir + QStringLiteral("/file/history.dat"), store, &notAFolder), 0);
    EXPECT_EQ(NotSavedWords(nowhere), Said("nicht gespeichert: kein Ort für die Verlaufsdatei", "not saved: no place for the history file"));
    EXPECT_EQ(NotSavedWords(notAFolder), Said("nicht gespeichert: ", "not saved: ") + dir + Said("/file ist kein Ordner", "/file is not a folder"));
    QDir(dir).removeRecursively();
}

// The parser knows the English keywords only, and the composed command line
// is made of them, whatever the language.
TEST_F(ZF_TEST_SUITE, KeywordsAndTheCommandLineStayEnglish) {
    struct Hooks : ParserHooks {
        int ReadAutorun(QString*) override { return 1; }
        void ReportUnknown(const QString& token) override { unknown.append(token); }
        void ReportNumber(const QString&, const QString&) override {}
        void ShowHelp() override {}
        QStringList unknown;
    } hooks;
    Settings s;
    ParseCommandLine(s, {"server", "198.51.100.2", "slow", "langsam", "Wartezeit", "1600"}, hooks);
    EXPECT_EQ(s.serverAddress, "198.51.100.2");
    EXPECT_EQ(s.slowMode, 1);
    EXPECT_EQ(hooks.unknown, (QStringList{"langsam", "Wartezeit", "1600"}));

    Settings config;
    config.configMode = 1;
    config.routerAddress = "192.168.0.1";
    config.serverAddress = "192.168.0.6";
    config.retryMs = 1600;
    ScriptedWindow window;
    ComposeCommandLine(config, window);
    EXPECT_EQ(config.commandLine, "router 192.168.0.1 server 192.168.0.6 retry 1600 ");
}

}  // namespace
