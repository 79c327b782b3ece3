#include "sequence/cycle_words.h"

#include <gtest/gtest.h>

#include "tests/startup/qstring_print.h"

namespace {

TEST(SecondsText, WritesWholeAndPartSeconds) {
    const std::pair<int32_t, const char*> cases[] = {
        {30000, "30 s"}, {1500, "1.5 s"}, {250, "0.25 s"}, {1, "0.001 s"}, {0, "0 s"}, {600000, "600 s"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(SecondsText(ms), QString::fromLatin1(text)) << ms;
}

TEST(QuotedValue, ShowsControlCharactersInsteadOfSendingThem) {
    EXPECT_EQ(QuotedValue(QStringLiteral("nas")), "'nas'");
    EXPECT_EQ(QuotedValue(QString::fromLatin1("a\x1b[2J\x7f\n")), "'a\\x1b[2J\\x7f\\x0a'");
    EXPECT_EQ(QuotedValue(QString()), "''");
}

}  // namespace
