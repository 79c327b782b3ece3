/*
 * Drives the help window with synthetic keys, clicks and drags, and checks what a reader would
 * see: layout, page text, counter, button states and the clipboard. Expected page counts are
 * computed from the embedded text for the same display height, so most paging tests do not depend
 * on its exact length. Windows are mostly driven directly; the closing tests and the HelpViewer
 * test run a nested event loop instead, so their input has to be queued on a timer before that
 * loop starts.
 */
#include "ui/help_viewer.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "resources/help_text.h"
#include "ui/help_paging.h"

namespace {

// Latin-1 gives one character per byte of the block, so positions in the string match those in the
// embedded text.
QString EmbeddedText() { return QString::fromLatin1(HelpText()); }

// The pages the help text gives on a 1080-pixel display (its figures are
// checked in the paging tests): the viewer must page within these.
int LastPage() { return ComputePaging(EmbeddedText(), 1080).pageCount; }

// "2/<last>" for page 2 of a 1080-pixel display.
QByteArray Counter(int page) { return QByteArray::number(page) + '/' + QByteArray::number(LastPage()); }

// Checks that everything depending on the current page moved together. The counter text is passed
// in because Counter() knows only the 1080-pixel display; other heights and texts give their own,
// such as "17/17".
void ExpectPage(const HelpWindow& w, int page, const QByteArray& counter) {
    EXPECT_EQ(w.CurrentPage(), page);
    EXPECT_EQ(w.CounterLabel()->text(), QString::fromLatin1(counter));
    EXPECT_EQ(w.PreviousButton()->isEnabled(), page > 1);
    EXPECT_EQ(w.NextButton()->isEnabled(), page < w.PageCount());
}

TEST(HelpWindow, LaysOutTheGadgetsForA1080PixelDisplay) {
    HelpWindow w(HelpViewerTitle(), EmbeddedText(), 1080);
    // The same 616 by 798 that the paging tests expect for a page height of 782, so the window
    // must take its size from that geometry.
    EXPECT_EQ(w.size(), QSize(616, 798));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Help - Zorbelfink v1.44 - wake-on-LAN and confirm"));
    EXPECT_EQ(w.PageLabel()->geometry(), QRect(16, 16, 600, 722));
    EXPECT_EQ(w.CounterLabel()->geometry().topLeft(), QPoint(16, 770));
    // The three buttons of 50 touch each other and end at 610, 6 short of the right edge; 770 + 22
    // leaves the same 6 below them.
    EXPECT_EQ(w.PreviousButton()->geometry(), QRect(460, 770, 50, 22));
    EXPECT_EQ(w.NextButton()->geometry(), QRect(510, 770, 50, 22));
    EXPECT_EQ(w.CloseButton()->geometry(), QRect(560, 770, 50, 22));
    EXPECT_EQ(w.CloseButton()->text(), QStringLiteral("Ok"));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);

    const QFont font = w.PageLabel()->font();
    // QFont::family() names the family asked for, not the face found, so this holds on a machine
    // without Courier New.
    EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(font.styleHint(), QFont::Monospace);
    EXPECT_EQ(w.CounterLabel()->font(), font);
    EXPECT_NE(w.CloseButton()->font(), font);
}

TEST(HelpWindow, AsksForCourierNewAtNinePointsWhereItFits) {
    // Two short lines put no strain on the gadget, so the full nine points can be expected here;
    // the layout test with the whole help text leaves the size unchecked.
    HelpWindow w(HelpViewerTitle(), QStringLiteral("short\r\ntext"), 1080);
    EXPECT_EQ(w.PageLabel()->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(w.PageLabel()->font().pointSize(), 9);
}

// Makes `face` stand in for Courier New while it lives; "" leaves the choice
// to fontconfig (DejaVu Sans Mono with the pinned fonts).
class StandIn {
public:
    // Font substitutions belong to the whole process, so the object must be made before the window
    // whose font it is to affect.
    explicit StandIn(const char* face) {
        if (*face) QFont::insertSubstitution(kFamily, QString::fromLatin1(face));
    }
    // Drops every substitute of the family, not just the one added here. Two of these objects must
    // therefore not overlap, or the first to go takes the other's face with it.
    ~StandIn() { QFont::removeSubstitutions(kFamily); }

private:
    const QString kFamily = QStringLiteral("Courier New");
};

// Whatever face stands in for Courier New, every line of a full page and the
// longest line of the text are inside the page text gadget.
TEST(HelpWindow, FullPagesFitTheirGadget) {
    const QString text = EmbeddedText();
    QString longest;
    // Longest by number of characters. In a proportional face a shorter line can be wider; the
    // width check on each page below covers that.
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        if (line.size() > longest.size()) longest = line;
    for (const char* face : {"", "DejaVu Sans", "DejaVu Serif"}) {
        // Declared before the window, so it is destroyed after it and the substitution lasts for
        // all the measuring.
        const StandIn standIn(face);
        for (int display : {1080, 768, 600, 200, 40}) {
            SCOPED_TRACE(testing::Message() << "face '" << face << "' display " << display);
            HelpWindow w(HelpViewerTitle(), text, display);
            QLabel* page = w.PageLabel();
            // With an empty name the choice is left to the system, so there is no family to
            // compare. Otherwise QFontInfo tells the face really matched, which shows that the
            // substitution took effect.
            if (*face) {
                EXPECT_EQ(QFontInfo(page->font()).family(), QString::fromLatin1(face));
            }
            const QFontMetrics metrics(page->font());
            // A text shorter than one page needs room only for the lines it has. At 1080 pixels
            // the page size decides: 46 of 534.
            const int lines = std::min(w.Paging().linesPerPage, w.Paging().lineCount);
            // Line spacing counts between lines only, so 46 lines take 45 spacings and one full
            // height.
            EXPECT_LE(metrics.lineSpacing() * (lines - 1) + metrics.height(), page->height());
            EXPECT_LE(metrics.horizontalAdvance(longest), page->width());
            EXPECT_GE(w.CounterLabel()->y(), page->y() + page->height());
            // Each page as the label lays it out, the last (shorter) one included.
            for (int i = 1; i <= w.PageCount(); ++i) {
                // The size hint follows the text the label holds, so each page has to be shown
                // before it is measured.
                w.ShowPage(i);
                EXPECT_LE(page->sizeHint().height(), page->height()) << "page " << i;
                EXPECT_LE(page->sizeHint().width(), page->width()) << "page " << i;
            }
        }
    }
}

TEST(HelpWindow, ShowsThePagesOfTheText) {
    const QString text = EmbeddedText();
    HelpWindow w(HelpViewerTitle(), text, 1080);
    ASSERT_EQ(w.PageCount(), LastPage());
    ASSERT_GE(LastPage(), 11);
    QString first = PageText(text, BuildPageTable(text, 46), 1);
    // The label is given plain LF breaks, while PageText keeps the CR LF of the source.
    first.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(w.PageLabel()->text(), first);
    EXPECT_TRUE(w.PageLabel()->text().startsWith(QStringLiteral("Zorbelfink v1.44")));
}

TEST(HelpWindow, KeysAndButtonsPageWithinTheEnds) {
    HelpWindow w(HelpViewerTitle(), EmbeddedText(), 1080);
    w.show();
    ExpectPage(w, 1, Counter(1));
    QTest::keyClick(&w, Qt::Key_Up);
    ExpectPage(w, 1, Counter(1));
    QTest::keyClick(&w, Qt::Key_Space);
    ExpectPage(w, 2, Counter(2));
    QTest::keyClick(&w, Qt::Key_Down);
    ExpectPage(w, 3, Counter(3));
    QTest::keyClick(&w, Qt::Key_Up);
    ExpectPage(w, 2, Counter(2));
    QTest::mouseClick(w.NextButton(), Qt::LeftButton);
    ExpectPage(w, 3, Counter(3));
    QTest::mouseClick(w.PreviousButton(), Qt::LeftButton);
    ExpectPage(w, 2, Counter(2));
    // Starts on page 2, so a text of 12 pages needs 10 presses to reach the end; the other 3 of
    // the 13 must be ignored, without wrapping round.
    for (int i = 0; i < LastPage() + 1; ++i) QTest::keyClick(&w, Qt::Key_Space);
    ExpectPage(w, LastPage(), Counter(LastPage()));
    QTest::keyClick(&w, Qt::Key_Down);
    ExpectPage(w, LastPage(), Counter(LastPage()));
    // A disabled button does nothing when clicked.
    QTest::mouseClick(w.NextButton(), Qt::LeftButton);
    ExpectPage(w, LastPage(), Counter(LastPage()));
    EXPECT_TRUE(w.isVisible());
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. Either page may be kLast.
struct KeyCase {
    const char* name;
    int from;
    Qt::Key key;
    int to;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class HelpWindowKeys : public testing::TestWithParam<KeyCase> {};

// One key from a given page of those a 1080-pixel display gives (kLast: the last).
constexpr int kLast = -1;

TEST_P(HelpWindowKeys, MoveWithinTheEnds) {
    const KeyCase& c = GetParam();
    HelpWindow w(HelpViewerTitle(), EmbeddedText(), 1080);
    w.show();
    // The last page is looked up here, so the table needs no change when the help text gets longer
    // or shorter.
    const int from = c.from == kLast ? LastPage() : c.from, to = c.to == kLast ? LastPage() : c.to;
    w.ShowPage(from);
    // A wrong starting page ends the case here, so that it is not mistaken for a fault of the key.
    ASSERT_EQ(w.CurrentPage(), from);
    QTest::keyClick(&w, c.key);
    ExpectPage(w, to, Counter(to));
    EXPECT_TRUE(w.isVisible());
}

// Each paging key is tried with room to move and at the end where it must stop. The plain A must
// do nothing, although Ctrl+A selects the page.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpWindowKeys,
    testing::Values(KeyCase{"SpaceForward", 1, Qt::Key_Space, 2},
                    KeyCase{"DownForward", 4, Qt::Key_Down, 5},
                    KeyCase{"PageDownForward", 4, Qt::Key_PageDown, 5},
                    KeyCase{"UpBack", 4, Qt::Key_Up, 3},
                    KeyCase{"PageUpBack", 4, Qt::Key_PageUp, 3},
                    KeyCase{"HomeToFirst", 5, Qt::Key_Home, 1},
                    KeyCase{"EndToLast", 5, Qt::Key_End, kLast},
                    KeyCase{"SpaceStopsAtLast", kLast, Qt::Key_Space, kLast},
                    KeyCase{"DownStopsAtLast", kLast, Qt::Key_Down, kLast},
                    KeyCase{"PageDownStopsAtLast", kLast, Qt::Key_PageDown, kLast},
                    KeyCase{"EndOnLast", kLast, Qt::Key_End, kLast},
                    KeyCase{"UpStopsAtFirst", 1, Qt::Key_Up, 1},
                    KeyCase{"PageUpStopsAtFirst", 1, Qt::Key_PageUp, 1},
                    KeyCase{"HomeOnFirst", 1, Qt::Key_Home, 1},
                    KeyCase{"OtherKeyNothing", 4, Qt::Key_A, 4}),
    [](const testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

// Text dragged over with the mouse is copied with Ctrl+C, with plain line
// breaks, so that an example pastes into a shell; the keys still page.
TEST(HelpWindow, SelectedTextIsCopied) {
    HelpWindow w(HelpViewerTitle(), QStringLiteral("first line\r\nsecond line\r\nthird"), 1080);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known content to start from: a copy of nothing would replace it, and the next check would
    // see that.
    clipboard->setText(QStringLiteral("before"));
    QLabel* page = w.PageLabel();

    // Nothing selected: the clipboard keeps what it had.
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

    // From the start of the first line down into the second.
    const QFontMetrics metrics(page->font());
    // One pixel in and half a line down hits the left half of the first letter, so the selection
    // starts before it.
    const QPoint start(1, metrics.height() / 2);
    // The width of "second" puts the end just after its last letter, and one line spacing more
    // puts it on the second line.
    const QPoint end(metrics.horizontalAdvance(QStringLiteral("second")),
                     metrics.lineSpacing() + metrics.height() / 2);
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(page, end);
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_TRUE(page->hasSelectedText());
    // The drag must leave the focus off the label, so that keys go on reaching the window.
    EXPECT_FALSE(page->hasFocus());
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("first line\nsecond"));

    // Ctrl+A takes the whole page.
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("first line\nsecond line\nthird"));
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST(HelpWindow, PagingKeysWorkAfterASelection) {
    HelpWindow w(HelpViewerTitle(), EmbeddedText(), 1080);
    w.show();
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(w.PageLabel()->hasSelectedText());
    QTest::keyClick(&w, Qt::Key_Space);
    ExpectPage(w, 2, Counter(2));
    // The selection belonged to page 1, so it must be gone once another page is shown.
    EXPECT_FALSE(w.PageLabel()->hasSelectedText());
    QTest::keyClick(&w, Qt::Key_End);
    ExpectPage(w, LastPage(), Counter(LastPage()));
}

TEST(HelpWindow, SeventeenPagesOnA768PixelDisplay) {
    HelpWindow w(HelpViewerTitle(), EmbeddedText(), 768);
    // Page 1 plus 16 steps is page 17, the last at 33 lines a page. The keys are sent straight to
    // the window, which need not be shown.
    for (int i = 0; i < 16; ++i) QTest::keyClick(&w, Qt::Key_Down);
    ExpectPage(w, 17, "17/17");
    // The counter is wide enough for its longest text.
    const QLabel* counter = w.CounterLabel();
    // Measured on the last page because both numbers have two digits there.
    EXPECT_GE(counter->width(), QFontMetrics(counter->font()).horizontalAdvance(counter->text()));
}

TEST(HelpWindow, TextWithoutLineBreaksIsOnePage) {
    HelpWindow w(HelpViewerTitle(), QStringLiteral("no line break here"), 1080);
    // On a single page both buttons are disabled: 1 is neither above the first page nor below the
    // last.
    ExpectPage(w, 1, "1/1");
    QTest::keyClick(&w, Qt::Key_Space);
    QTest::keyClick(&w, Qt::Key_Up);
    ExpectPage(w, 1, "1/1");
    EXPECT_EQ(w.PageLabel()->text(), QStringLiteral("no line break here"));
}

struct CloseCase {
    const char* name;
    std::function<void(HelpWindow&)> close;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class HelpWindowCloses : public testing::TestWithParam<CloseCase> {};

// The window runs its own loop; the way of closing it is fed in from a timer
// inside that loop, and a later timer ends a loop that failed to close.
TEST_P(HelpWindowCloses, EndsItsOwnEventLoop) {
    HelpWindow w(HelpViewerTitle(), EmbeddedText(), 1080);
    // Differs from 0 and 1, the reject and accept results of a Qt dialog, so it can only come from
    // the later timer.
    constexpr int kStuck = 42;
    // A zero timer fires once the loop in exec() runs, so the input arrives while the window is
    // open.
    QTimer::singleShot(0, &w, [&w] {
        QTest::keyClick(&w, Qt::Key_Space);
        GetParam().close(w);
    });
    // Bound to the window, so after a normal close this timer goes with it and cannot fire during
    // a later test.
    QTimer::singleShot(5000, &w, [&w] { w.done(kStuck); });
    const int result = w.exec();
    EXPECT_NE(result, kStuck);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.CurrentPage(), 2);  // the loop did run and take keys
}

// Return and the keypad's Enter are separate keys in Qt, so each has its own case. CloseBox calls
// close(), which sends the window the same close event as its title bar button.
INSTANTIATE_TEST_SUITE_P(
    Ways, HelpWindowCloses,
    testing::Values(
        CloseCase{"Enter", [](HelpWindow& w) { QTest::keyClick(&w, Qt::Key_Return); }},
        CloseCase{"KeypadEnter", [](HelpWindow& w) { QTest::keyClick(&w, Qt::Key_Enter); }},
        CloseCase{"Escape", [](HelpWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        CloseCase{"OkButton",
                  [](HelpWindow& w) { QTest::mouseClick(w.CloseButton(), Qt::LeftButton); }},
        CloseCase{"CloseBox", [](HelpWindow& w) { w.close(); }}),
    [](const testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

TEST(HelpViewer, ReadsTheBlockWhenTheTextIsEmpty) {
    const QString blockText = QStringLiteral("first\r\nsecond");
    const QByteArray block = blockText.toLatin1();
    QString shown;
    // Queued first, because HelpViewer returns only when its window is closed. That window is not
    // handed out, so the timer looks for it among the top-level widgets.
    QTimer::singleShot(0, [&shown] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* w = dynamic_cast<HelpWindow*>(top);
            if (!w || !w->isVisible()) continue;
            // The text is taken before Escape, since the window does not outlast the call.
            shown = w->PageLabel()->text();
            QTest::keyClick(w, Qt::Key_Escape);
        }
    });
    // The empty text is what makes the viewer turn to the block. The byte array must live until
    // the call returns, as only a pointer into it is passed.
    HelpViewer(HelpViewerTitle(), QString(), block.constData());
    EXPECT_EQ(shown, QStringLiteral("first\nsecond"));
}

// Leaves a picture of the first page for a person to look at.
TEST(HelpWindow, Screenshot) {
    HelpWindow w(HelpViewerTitle(), EmbeddedText(), 1080);
    w.show();
    const QString folder = QStringLiteral(ZF_ARTIFACT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage image = w.grab().toImage();
    // The size of the grabbed image is in device pixels, so it equals the window size at a scale
    // of 1.
    EXPECT_EQ(image.size(), QSize(616, 798));
    EXPECT_TRUE(image.save(folder + QStringLiteral("/help_viewer_page1.png")));
    // Up on the first page changes nothing, so the eight steps that follow end on page 9, as the
    // file name says.
    QTest::keyClick(&w, Qt::Key_Up);
    for (int i = 0; i < 8; ++i) QTest::keyClick(&w, Qt::Key_Space);
    EXPECT_TRUE(w.grab().toImage().save(folder + QStringLiteral("/help_viewer_page9.png")));
}

}  // namespace
