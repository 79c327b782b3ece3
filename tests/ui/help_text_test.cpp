#include "resources/help_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <cstdio>
#include <cstring>

namespace {

TEST(HelpText, MeetsItsCounts) {
    const QByteArray& text = HelpTextBlock();
    EXPECT_EQ(text.size(), 13441);
    // The block ends with the zero byte that the viewer reads up to.
    EXPECT_EQ(std::strlen(HelpText()), 13441u);
    EXPECT_EQ(text.count("\r\n"), 369);
    EXPECT_EQ(text.count('\r'), 369) << "a CR outside a CR LF pair";
    EXPECT_EQ(text.count('\n'), 369) << "an LF outside a CR LF pair";
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_EQ(text.count('\t'), 0);
    int longest = 0;
    int lineNumber = 0;
    for (const QByteArray& line : text.split('\n')) {
        ++lineNumber;
        const QByteArray bare = line.endsWith('\r') ? line.chopped(1) : line;
        longest = std::max(longest, static_cast<int>(bare.size()));
        for (char ch : bare)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "line " << lineNumber << " byte " << int(ch);
    }
    EXPECT_EQ(lineNumber, 370);
    EXPECT_LE(longest, 83);
}

TEST(HelpText, EmbedsTheSourceFile) {
    QFile source(QStringLiteral(ZF_HELP_SOURCE));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << ZF_HELP_SOURCE;
    EXPECT_EQ(source.readAll(), HelpTextBlock());
}

TEST(HelpText, HoldsTheParameterListVerbatim) {
    const QByteArray list =
        "help          - brings up this text\r\n"
        "gui           - brings up the GUI\r\n"
        "slow          - immediately slow down, don't wait for a server ping fail\r\n"
        "retry <n>     - retry every <n> msec, minimal 300 msec, default 400\r\n"
        "linger <n>    - linger <n> msec when done, in steps of 100, default -1000\r\n"
        "black         - inverted color scheme\r\n"
        "color <f> <b> - set front and back color, use $BBGGRR $BBGGRR\r\n"
        "history       - a hidden feature! read on!\r\n"
        "border        - border size, 0 invisible, 1 no border, 2 small, 3 normal\r\n"
        "all           - all (valid) checks must pass\r\n";
    const qsizetype at = HelpTextBlock().indexOf(list);
    ASSERT_GE(at, 0);
    EXPECT_EQ(at, 0 + HelpTextBlock().lastIndexOf(list)) << "listed twice";
    EXPECT_GT(at, HelpTextBlock().indexOf("\r\nCommandline parameters\r\n"));
}

// The title and the headings from "Concept" to "FAQ" are underlined with
// hyphens of their own length; the three first headings end with a colon.
TEST(HelpText, FollowsTheSectionPlan) {
    const QList<QByteArray> lines = HelpTextBlock().split('\n');
    auto find = [&lines](const QByteArray& heading) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i] == heading + '\r') return i;
        return -1;
    };
    const QByteArray underlined[] = {
        "Concept (normal mode)",
        "GUI versus command line mode",
        "Notes",
        "Example setup",
        "The old way",
        "Commandline parameters",
        "Command line parameter 'all'",
        "Command line parameter 'linger'",
        "Command line parameter 'history'",
        "FAQ",
    };
    EXPECT_TRUE(lines[0].startsWith("Zorbelfink v1.44"));
    EXPECT_EQ(lines[1], QByteArray(lines[0].size() - 1, '-') + '\r');
    int previous = 1;
    for (const char* colon : {"Application:", "Ultra-quick start:", "Quick start:"}) {
        const int at = find(colon);
        EXPECT_GT(at, previous) << colon;
        previous = at;
    }
    for (const QByteArray& heading : underlined) {
        const int at = find(heading);
        ASSERT_GT(at, previous) << heading.constData();
        EXPECT_EQ(lines[at + 1], QByteArray(heading.size(), '-') + '\r') << heading.constData();
        previous = at;
    }
}

TEST(HelpText, PrintsWithUnixLineEnds) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(PrintHelpText(out), 0);
    std::rewind(out);
    QByteArray printed;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) printed.append(buffer, qsizetype(n));
    std::fclose(out);
    EXPECT_EQ(printed.count('\r'), 0);
    EXPECT_EQ(printed.count('\n'), 369);
    EXPECT_EQ(printed.size(), 13441 - 369);
    QByteArray back = printed;
    EXPECT_EQ(back.replace("\n", "\r\n"), HelpTextBlock());
}

}  // namespace
