#include <gtest/gtest.h>

#include "probes/adapter_check.h"
#include "tests/support/recording_window.h"

namespace {

AdapterSource FakeSource(const QStringList& addresses) {
    AdapterSource source;
    source.hostName = [] { return QStringLiteral("mediabox"); };
    source.localAddresses = [addresses] { return addresses; };
    source.macOf = [](const QString& address) {
        return address.endsWith(QLatin1String(".5")) ? QStringLiteral("02:00:00:0A:0B:05") : QString();
    };
    source.resolveHost = [](const QString& name) {
        return name == QLatin1String("mediabox") ? QStringLiteral("192.168.0.5") : QString();
    };
    return source;
}

struct FoldCase {
    const char* pattern;
    const char* prefix;
};

TEST(FoldAdapterPattern, FoldsWildcardsAway) {
    const FoldCase cases[] = {
        {"192.168.*.*", "192.168."}, {"192.*.*.*", "192."}, {"192.*", "192."},
        {"10.0.0.5", "10.0.0.5"},    {"*.*.*.*", "*."},     {"", ""},
        {"192..168", "192.168"},     {"1....2", "1.2"},
    };
    for (const FoldCase& c : cases)
        EXPECT_EQ(FoldAdapterPattern(QString::fromLatin1(c.pattern)), QString::fromLatin1(c.prefix))
            << c.pattern;
}

struct PatternCase {
    const char* pattern;
    QStringList addresses;
    StepState step;
    int led;
};

TEST(CheckAdapter, DecidesTheLedAndStepFromThePattern) {
    const QStringList lan = {QStringLiteral("192.168.0.5")};
    const QStringList other = {QStringLiteral("10.0.0.5")};
    const PatternCase cases[] = {
        {"192.168.*.*", lan, StepPassed, LedGreen},
        {"192.168.*.*", other, StepFailed, LedRed},
        {"192.", lan, StepPassed, LedGreen},
        {"192.168.0.5", {QStringLiteral("192.168.0.50")}, StepPassed, LedGreen},
        {"192", lan, StepSkipped, LedYellow},
        {"1", lan, StepSkipped, LedYellow},
        {".", lan, StepSkipped, LedYellow},
        {"", lan, StepSkipped, LedWhite},
        {"*.*.*.*", lan, StepFailed, LedRed},
        {"127.0.0.*", {QStringLiteral("127.0.0.1")}, StepFailed, LedRed},
        {"10.*", {QStringLiteral("192.168.0.5"), QStringLiteral("10.0.0.5")}, StepPassed, LedGreen},
    };
    for (const PatternCase& c : cases) {
        RecordingWindow window;
        QString shown;
        EXPECT_EQ(CheckAdapter(QString::fromLatin1(c.pattern), shown, window, FakeSource(c.addresses)),
                  c.step)
            << c.pattern;
        EXPECT_EQ(window.leds.value(LedAdapter, -1), c.led) << c.pattern;
    }
}

TEST(CheckAdapter, WritesTheInformationTextInItsFormat) {
    RecordingWindow window;
    QString shown;
    QStringList addresses = {QStringLiteral("127.0.0.1"), QStringLiteral("192.168.0.5"),
                             QStringLiteral("10.0.0.7")};
    CheckAdapter(QStringLiteral("192.168.*.*"), shown, window, FakeSource(addresses));
    const QString expected = QStringLiteral(
        "mediabox 192.168.0.5 2 adapter(s)\r\n1 - 192.168.0.5 - 02:00:00:0A:0B:05\r\n2 - 10.0.0.7 - ");
    EXPECT_EQ(window.texts.value(InfoAdapter), expected);
    EXPECT_EQ(shown, expected);
}

TEST(CheckAdapter, ListsAndComparesOnlyTheFirstTwentyAddresses) {
    QStringList addresses;
    for (int i = 1; i <= 25; ++i) addresses.append(QStringLiteral("10.0.0.%1").arg(i));
    RecordingWindow window;
    QString shown;
    // 10.0.0.25 would match, but it lies beyond the twentieth.
    EXPECT_EQ(CheckAdapter(QStringLiteral("10.0.0.25"), shown, window, FakeSource(addresses)), StepFailed);
    const QString text = window.texts.value(InfoAdapter);
    EXPECT_TRUE(text.startsWith(QStringLiteral("mediabox 192.168.0.5 20 adapter(s)\r\n"))) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n20 - 10.0.0.20 - "))) << qPrintable(text);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 20);
}

TEST(CheckAdapter, WithNoAddressesShowsCountZeroAndFailsAValidPattern) {
    RecordingWindow window;
    QString shown;
    AdapterSource source = FakeSource({});
    source.hostName = [] { return QString(); };
    EXPECT_EQ(CheckAdapter(QStringLiteral("192.168.*.*"), shown, window, source), StepFailed);
    EXPECT_EQ(window.texts.value(InfoAdapter), QStringLiteral("  0 adapter(s)"));
    EXPECT_EQ(window.leds.value(LedAdapter), LedRed);
}

TEST(CheckAdapter, WritesTheTextOnlyWhenItChanged) {
    RecordingWindow window;
    QString shown;
    QStringList addresses = {QStringLiteral("192.168.0.5")};
    AdapterSource source = FakeSource({});
    source.localAddresses = [&addresses] { return addresses; };
    CheckAdapter(QStringLiteral("192.168.*.*"), shown, window, source);
    CheckAdapter(QStringLiteral("192.168.*.*"), shown, window, source);
    EXPECT_EQ(window.textWrites, 1);
    addresses.append(QStringLiteral("10.0.0.9"));
    CheckAdapter(QStringLiteral("192.168.*.*"), shown, window, source);
    EXPECT_EQ(window.textWrites, 2);
    EXPECT_TRUE(window.texts.value(InfoAdapter).contains(QStringLiteral("2 - 10.0.0.9 - ")));
}

}  // namespace
