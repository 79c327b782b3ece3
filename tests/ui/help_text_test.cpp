#include "resources/help_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <cstdio>
#include <cstring>

namespace {

// The source file that is embedded; the counts below are taken from it, so
// that the text can be reworded without touching this test.
QByteArray HelpSource() {
    QFile source(QStringLiteral(ZF_HELP_SOURCE));
    return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

TEST(HelpText, MeetsItsCounts) {
    const QByteArray source = HelpSource();
    const qsizetype breaks = source.count("\r\n");
    ASSERT_GT(breaks, 0) << ZF_HELP_SOURCE;
    const QByteArray& text = HelpTextBlock();
    EXPECT_EQ(text.size(), source.size());
    // The block ends with the zero byte that the viewer reads up to, and holds no other.
    EXPECT_EQ(std::strlen(HelpText()), static_cast<size_t>(source.size()));
    EXPECT_EQ(text.count("\r\n"), breaks);
    EXPECT_EQ(text.count('\r'), breaks) << "a CR outside a CR LF pair";
    EXPECT_EQ(text.count('\n'), breaks) << "an LF outside a CR LF pair";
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
    EXPECT_EQ(lineNumber, breaks + 1);
    EXPECT_LE(longest, 83);
}

TEST(HelpText, EmbedsTheSourceFile) {
    const QByteArray source = HelpSource();
    ASSERT_FALSE(source.isEmpty()) << ZF_HELP_SOURCE;
    EXPECT_EQ(source, HelpTextBlock());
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
    // The list is the whole block under the heading: nothing before it, a blank line after it.
    const QByteArray heading = "\r\nCommandline parameters\r\n----------------------\r\n\r\n";
    const qsizetype under = HelpTextBlock().indexOf(heading);
    ASSERT_GE(under, 0);
    EXPECT_EQ(at, under + heading.size()) << "lines between the heading and the list";
    EXPECT_EQ(HelpTextBlock().mid(at + list.size(), 2), QByteArray("\r\n"))
        << "lines after the list";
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
        "Command line parameter 'quick'",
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

// The closing notes name the licence that the LICENSE file grants, and no other.
TEST(HelpText, TermsOfUseNameTheLicenceOfTheLicenseFile) {
    QFile license(QStringLiteral(ZF_SOURCE_DIR "/LICENSE"));
    ASSERT_TRUE(license.open(QIODevice::ReadOnly)) << ZF_SOURCE_DIR;
    const QByteArray licence = license.readLine().trimmed();  // "MIT License"
    ASSERT_FALSE(licence.isEmpty());
    const QByteArray text = HelpTextBlock();
    const qsizetype from = text.indexOf("* Terms of use *\r\n");
    const qsizetype to = text.indexOf("* Contact *", from);
    ASSERT_GT(from, 0);
    ASSERT_GT(to, from);
    // as read, with the line breaks inside the paragraph taken for spaces
    const QByteArray terms = text.mid(from, to - from).replace("\r\n", " ");
    EXPECT_TRUE(terms.contains("under the " + licence)) << terms.constData();
    EXPECT_FALSE(text.contains("General Public")) << "a second licence named";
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
    const QByteArray source = HelpSource();
    const qsizetype breaks = source.count("\r\n");
    ASSERT_GT(breaks, 0);
    EXPECT_EQ(printed.count('\r'), 0);
    EXPECT_EQ(printed.count('\n'), breaks);
    EXPECT_EQ(printed.size(), source.size() - breaks);
    QByteArray back = printed;
    EXPECT_EQ(back.replace("\n", "\r\n"), HelpTextBlock());
}

}  // namespace
