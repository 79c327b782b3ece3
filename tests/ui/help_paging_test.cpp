/*
 * Checks how the help text is cut into pages for a display height. Figures flow from ComputePaging
 * into ComputeHelpGeometry for the window and into BuildPageTable for the pages, and PageText
 * reads single pages back from that table. Known figures are held for the embedded text, then
 * rules for other texts and page sizes, with the ends of the table and tiny displays included.
 */
#include "ui/help_paging.h"

#include <gtest/gtest.h>

#include "resources/help_text.h"

namespace {

QString EmbeddedText() { return QString::fromLatin1(HelpText()); }

int LinesIn(const QString& page) { return CountLines(page); }

// The last page holds what the full pages leave: 534 lines at 46 a page make 11 full pages, 506
// lines, and 28 on the twelfth.
struct DisplayCase {
    int displayHeight;
    int linesPerPage;
    int pageHeight;
    int clientHeight;
    int pageCount;
    int linesOnLastPage;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.displayHeight << " px"; }

class HelpTextPaging : public testing::TestWithParam<DisplayCase> {};

TEST_P(HelpTextPaging, GivesTheFiguresForTheDisplay) {
    const DisplayCase& c = GetParam();
    const QString text = EmbeddedText();
    const HelpPaging paging = ComputePaging(text, c.displayHeight);
    // Tied to the embedded text: a line added there changes this count, and with it the page
    // figures in the table below.
    EXPECT_EQ(paging.lineCount, 534);
    EXPECT_EQ(paging.linesPerPage, c.linesPerPage);
    EXPECT_EQ(paging.pageHeight, c.pageHeight);
    EXPECT_EQ(paging.pageCount, c.pageCount);

    const HelpGeometry geometry = ComputeHelpGeometry(paging.pageHeight);
    EXPECT_EQ(geometry.clientWidth, 616);
    // 16 more than the page height where the text has room, as 782 gives 798. A page of 17 gives
    // 93, since one line and the button row still need their space.
    EXPECT_EQ(geometry.clientHeight, c.clientHeight);

    const PageTable table = BuildPageTable(text, paging.linesPerPage);
    ASSERT_EQ(table.size(), c.pageCount);
    for (int page = 1; page < c.pageCount; ++page)
        EXPECT_EQ(LinesIn(PageText(text, table, page)), c.linesPerPage) << "page " << page;
    EXPECT_EQ(LinesIn(PageText(text, table, c.pageCount)), c.linesOnLastPage);
}

INSTANTIATE_TEST_SUITE_P(Displays, HelpTextPaging,
                         testing::Values(DisplayCase{1080, 46, 782, 798, 12, 28},
                                         DisplayCase{768, 33, 561, 577, 17, 6},
                                         // More than the twenty pages a fixed table held.
                                         DisplayCase{436, 18, 306, 322, 30, 12},
                                         // No line fits: still one line per page.
                                         DisplayCase{22, 1, 17, 93, 534, 1},
                                         DisplayCase{0, 1, 17, 93, 534, 1}),
                         [](const testing::TestParamInfo<DisplayCase>& param) {
                             return "height" + std::to_string(param.param.displayHeight);
                         });

TEST(HelpPaging, LastPageOfTheHelpTextEndsWithItsEmptyLine) {
    const QString text = EmbeddedText();
    const PageTable table = BuildPageTable(text, 46);
    const QString last = PageText(text, table, static_cast<int>(table.size()));
    // The break before the empty last line belongs to the page; only a break between two pages is
    // left out of the page texts.
    EXPECT_TRUE(last.endsWith(QStringLiteral("\r\n"))) << last.toStdString();
    EXPECT_EQ(table.last().offset + table.last().length, text.size());
}

// Joining the pages with the CR LF that ends each page gives the text back,
// so no character is lost or shown twice, whatever the text and page size.
TEST(HelpPaging, PagesCoverTheTextExactly) {
    const QString texts[] = {
        QStringLiteral("one line, no break"),
        QStringLiteral(""),
        QStringLiteral("\r\n"),
        QStringLiteral("a\r\n\r\n\r\nb\r\n"),
        QStringLiteral("\r\nstarts empty\r\n\r\nx\r\ny"),
        QStringLiteral("lone\nLF and lone\rCR stay inside a line\r\nend"),
        EmbeddedText(),
    };
    for (const QString& text : texts) {
        for (int perPage : {1, 2, 3, 46, 1000}) {
            SCOPED_TRACE(testing::Message() << text.left(20).toStdString() << " / " << perPage);
            const PageTable table = BuildPageTable(text, perPage);
            ASSERT_EQ(table.size(), PageCount(CountLines(text), perPage));
            QStringList pages;
            for (int page = 1; page <= table.size(); ++page) {
                pages.append(PageText(text, table, page));
                if (page < table.size()) {
                    // An empty page counts as one line: a lone CR LF at one line per page gives
                    // two empty pages, joined again by one break.
                    EXPECT_EQ(LinesIn(pages.last()), perPage);
                }
            }
            EXPECT_EQ(pages.join(QStringLiteral("\r\n")), text);
        }
    }
}

TEST(HelpPaging, PageOutsideTheTableIsEmpty) {
    const QString text = QStringLiteral("a\r\nb");
    const PageTable table = BuildPageTable(text, 1);
    // Pages are numbered from 1, so 0 and 3 lie just outside a table of two. QString() equals any
    // empty string here, null or not.
    EXPECT_EQ(PageText(text, table, 0), QString());
    EXPECT_EQ(PageText(text, table, 3), QString());
    EXPECT_EQ(PageText(text, table, 2), QStringLiteral("b"));
}

TEST(HelpPaging, PageTextNeverGetsLessThanItNeeds) {
    // From five lines on, and with a font that fits, the plain rule.
    HelpGeometry g = ComputeHelpGeometry(782, 700);
    EXPECT_EQ(g.textHeight, 722);
    EXPECT_EQ(g.rowY, 770);
    EXPECT_EQ(g.clientHeight, 798);
    // Tiny displays still show one line above the buttons.
    for (int pageHeight : {17, 34, 51, 68}) {
        g = ComputeHelpGeometry(pageHeight);
        // For 68, taking off the same 60 as above (782 gives 722) would leave 8, less than one
        // line of 17, so the height stays at 17.
        EXPECT_EQ(g.textHeight, 17);
        EXPECT_EQ(g.rowY, 65);
    }
    // A font taller than the page allows grows the window, never cuts lines.
    g = ComputeHelpGeometry(782, 790);
    EXPECT_EQ(g.textHeight, 790);
    EXPECT_EQ(g.rowY, 838);
    EXPECT_EQ(g.clientHeight, 866);
}

}  // namespace
