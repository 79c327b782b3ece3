/*
 * Checks the text rules for desktop entries: quoting one Exec argument, escaping string values and
 * reading them back, and refusing characters that an entry cannot hold.
 */
#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

#include "common/desktop_entry.h"

TEST(DesktopEntry, ExecArgumentQuoting) {
    struct Case {
        const char* arg;
        const char* quoted;
    };
    // A percent sign is doubled but does not call for quotes by itself: "100%" stays bare, while
    // the semicolon in "%u;" brings them.
    const Case cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"a\"b", "\"a\\\"b\""},
        {"$HOME", "\"\\$HOME\""},
        {"`id`", "\"\\`id\\`\""},
        {"a\\b", "\"a\\\\b\""},
        {"100%", "100%%"},
        {"%u;", "\"%%u;\""},
        {"'x y'", "\"'x y'\""},
        {"a=b,c:d", "a=b,c:d"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"tab\there", "\"tab\there\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteExecArgument(QString::fromUtf8(c.arg)), QString::fromUtf8(c.quoted)) << c.arg;
}

TEST(DesktopEntry, StringEscapesRoundTrip) {
    EXPECT_EQ(EscapeDesktopString(QStringLiteral(" a\\b\nc\td\re ")), QStringLiteral("\\sa\\\\b\\nc\\td\\re\\s"));
    const QString awkward[] = {
        QStringLiteral("\\n is not a newline"), QStringLiteral("  two  "), QStringLiteral("\\"),
        QStringLiteral("\\\\s"), QStringLiteral("line\nbreak\r\n"), QString(),
    };
    // Text that already looks like an escape must survive the round trip, so backslashes are
    // escaped as well.
    for (const QString& text : awkward) EXPECT_EQ(UnescapeDesktopString(EscapeDesktopString(text)), text) << qPrintable(text);
    // An unknown escape and a lone backslash at the end are kept as they stand.
    EXPECT_EQ(UnescapeDesktopString(QStringLiteral("\\q\\")), QStringLiteral("\\q\\"));
}

TEST(DesktopEntry, RefusesWhatAnEntryCannotHold) {
    EXPECT_TRUE(FitsDesktopEntry(QString::fromUtf8("tab\tnew\nret\r \xC3\xA9 \xF0\x9F\x98\x80")));
    EXPECT_FALSE(FitsDesktopEntry(QStringLiteral("bell\a")));
    EXPECT_FALSE(FitsDesktopEntry(QString(1, QChar(0))));
    EXPECT_FALSE(FitsDesktopEntry(QStringLiteral("del\x7f")));
    // Half of a surrogate pair is no character and has no UTF-8 form.
    EXPECT_FALSE(FitsDesktopEntry(QString(1, QChar(0xD800))));
}
