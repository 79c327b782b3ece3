// The status window's layouts, styles, colours and gadget operations, checked
// on the real widgets.
#include "ui/status_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <vector>

#include "tests/ui/dark_palette.h"
#include "tests/ui/run_screenshot.h"
#include "tests/ui/sample_settings.h"
#include "ui/images.h"

namespace {

// 'I' image, 'T' text, 'E' edit, 'B' button, 'M' image button, 'P' progress.
struct Expected {
    int gadget;
    char kind;
    // Position and size within the frame window. CheckLayout compares them with QWidget::geometry,
    // which is relative to the parent, so a row stays right wherever the window is placed on the
    // screen.
    int x, y, w, h;
    const char* text;  // texts, edits, buttons
    // Chooses the check CheckLayout makes: from 0 up it is an image number and the picture is
    // compared, while -1 means the row has no picture and `text` is compared instead. An image
    // row's `text` is not looked at.
    int image;         // images, image buttons
    const char* tooltip;
};

const char* const kTipAdapter =
    "Local adapter address or pattern, for example 192.168.*.*, leave empty if not needed";
const char* const kTipRouter =
    "Some always-on device to ping, typically a router, leave empty if not needed";
const char* const kTipServer = "IP address of device to wake up, used to test if WOL succeeded.";
const char* const kTipMac =
    "MAC address of device to wake up, for example 01:23:45:67:89:AB, use the < button to copy "
    "the discovered mac address";

// The order of the rows counts, because CheckLayout compares it with the order of the window's
// children: LabelMac, for instance, comes before FieldServer. The table fits a window built with
// SampleSettings(0, 1), as the LedHistory row needs the history switched on. FieldMac expects
// upper case although the sample settings give the address in lower case.
const std::vector<Expected> kRunLayout = {
    {LedAdapter, 'I', 10, 12, 16, 16, "", LedWhite, ""},
    {LabelAdapter, 'T', 30, 14, 100, 16, "Adapter (local IP)", -1, ""},
    {FieldAdapter, 'T', 150, 14, 100, 18, "192.168.*.*", -1, ""},
    {InfoAdapter, 'T', 275, 12, 225, 60, "", -1, ""},
    {LedRouter, 'I', 10, 92, 16, 16, "", LedWhite, ""},
    {LabelRouter, 'T', 30, 94, 100, 16, "Router IP address", -1, ""},
    {FieldRouter, 'T', 150, 94, 100, 18, "192.168.0.1", -1, ""},
    {InfoRouter, 'T', 275, 92, 207, 40, "", -1, ""},
    {LedServer, 'I', 10, 152, 16, 16, "", LedWhite, ""},
    {LabelServer, 'T', 30, 154, 100, 16, "Server IP address", -1, ""},
    {InfoServer, 'T', 275, 152, 225, 40, "", -1, ""},
    {LabelMac, 'T', 30, 174, 100, 16, "MAC address", -1, ""},
    {FieldServer, 'T', 150, 154, 100, 18, "192.168.0.6", -1, ""},
    {FieldMac, 'T', 150, 174, 100, 16, "D0:50:99:48:E1:9D", -1, ""},
    {ProgressWake, 'P', 30, 212, 450, 18, "", -1, ""},
    {LedHistory, 'I', 10, 212, 16, 16, "", LedWhite, ""},
};

// Here the fields are edits with tooltips, where the run layout has plain texts without. An edit
// beside a caption mostly starts two pixels above it (FieldRouter at 92, LabelRouter at 94), but
// FieldOther shares its caption's 262. Moving a row changes the expected creation order, and the
// edits and buttons must also keep the sequence that TabKeyFollowsCreationOrder walks through.
const std::vector<Expected> kConfigLayout = {
    {LedAdapter, 'I', 10, 12, 16, 16, "", LedWhite, ""},
    {LabelAdapter, 'T', 30, 14, 100, 16, "Adapter (local IP)", -1, ""},
    {FieldAdapter, 'E', 150, 12, 100, 18, "192.168.*.*", -1, kTipAdapter},
    {InfoAdapter, 'T', 275, 12, 225, 60, "", -1, ""},
    {InfoRoute, 'T', 30, 73, 470, 16, "", -1, ""},
    {LedRouter, 'I', 10, 92, 16, 16, "", LedWhite, ""},
    {LabelRouter, 'T', 30, 94, 100, 16, "Router IP address", -1, ""},
    {FieldRouter, 'E', 150, 92, 100, 18, "192.168.0.1", -1, kTipRouter},
    {InfoRouter, 'T', 275, 92, 207, 40, "", -1, ""},
    {LedServer, 'I', 10, 152, 16, 16, "", LedWhite, ""},
    {LabelServer, 'T', 30, 154, 100, 16, "Server IP address", -1, ""},
    {InfoServer, 'T', 275, 152, 225, 40, "", -1, ""},
    {LabelMac, 'T', 30, 174, 100, 16, "MAC address", -1, ""},
    {FieldServer, 'E', 150, 152, 100, 18, "192.168.0.6", -1, kTipServer},
    {FieldMac, 'E', 150, 172, 100, 18, "D0:50:99:48:E1:9D", -1, kTipMac},
    {ButtonCopyMac, 'B', 251, 171, 18, 20, "<", -1, "Copy the discovered MAC address (Alt+M)"},
    {LabelRetry, 'T', 30, 214, 100, 16, "Retry time (msec)", -1, ""},
    {FieldRetry, 'E', 150, 212, 100, 18, "1200", -1, "Retry time in msec"},
    {NoteRetry, 'T', 275, 212, 225, 30,
     "If a check fails retry / delay will be used. Always applies when using GUI. Minimal 300.", -1,
     ""},
    {LabelOther, 'T', 30, 262, 100, 16, "Other (see help)", -1, ""},
    {FieldOther, 'E', 150, 262, 350, 18, "history", -1,
     "More keywords and their values, as on the command line, for example history all, see help"},
    {LabelCommandLine, 'T', 30, 302, 100, 16, "Command line", -1, ""},
    {TextCommandLine, 'T', 150, 302, 350, 48, "", -1, ""},
    {LedAutorun, 'I', 270, 369, 16, 16, "", LedGreen, ""},
    {ButtonAutorunAdd, 'M', 295, 360, 32, 32, "", IconAutorunAdd,
     "Create the autostart entry, which runs this command line at each login, requires valid "
     "command line (Alt+A)"},
    {ButtonAutorunRemove, 'M', 330, 360, 32, 32, "", IconAutorunRemove,
     "Remove the autostart entry (Alt+R)"},
    {ButtonShortcut, 'M', 365, 360, 32, 32, "", IconShortcut,
     "Create a desktop launcher, requires server IP to be set (Alt+L)"},
    {ButtonCopyCommandLine, 'M', 400, 360, 32, 32, "", IconCopy,
     "Copy the command line to the clipboard (Alt+C)"},
    {ButtonHelp, 'M', 435, 360, 32, 32, "", IconHelp, "Show the help text (F1)"},
    {ButtonExit, 'M', 470, 360, 32, 32, "", IconExit, "Exit zorbelfink (Ctrl+Q)"},
};

// What a screen reader calls the fields and buttons; a field's name is its
// caption's text, and the caption is its buddy (0: a button, no caption).
struct NameCase {
    int gadget;
    int caption;
    const char* name;
};

// A button's spoken name is neither its face nor its tooltip: ButtonCopyMac shows "<" and its tip
// ends in the shortcut, but the name is the bare phrase. A new edit or button in the configuration
// layout needs a row here, or the last loop of FieldsAndButtonsHaveNamesAndCaptionsTheirBuddies
// fails.
const NameCase kConfigNames[] = {
    {FieldAdapter, LabelAdapter, "Adapter (local IP)"},
    {FieldRouter, LabelRouter, "Router IP address"},
    {FieldServer, LabelServer, "Server IP address"},
    {FieldMac, LabelMac, "MAC address"},
    {ButtonCopyMac, 0, "Copy the discovered MAC address"},
    {FieldRetry, LabelRetry, "Retry time (msec)"},
    {FieldOther, LabelOther, "Other (see help)"},
    {ButtonAutorunAdd, 0, "Add autostart entry"},
    {ButtonAutorunRemove, 0, "Remove autostart entry"},
    {ButtonShortcut, 0, "Create desktop launcher"},
    {ButtonCopyCommandLine, 0, "Copy command line"},
    {ButtonHelp, 0, "Help"},
    {ButtonExit, 0, "Exit"},
};

bool SameImage(const QPixmap& a, const QPixmap& b) {
    // QImage's comparison gives false for images of different formats, so both sides are brought
    // to one format first. Two null images would compare equal, hence the null test: a widget that
    // has lost its picture must not match a picture that failed to load.
    return !a.isNull() && a.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                              b.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

char KindOf(QWidget* w) {
    // The kind is read from the real widget class, not asked of StatusWindow. None of the four
    // classes derives from another, so the order of the casts does not matter. A label without a
    // pixmap counts as 'T' even when its text is empty, as InfoRouter's is at the start.
    if (qobject_cast<QLineEdit*>(w)) return 'E';
    if (qobject_cast<QProgressBar*>(w)) return 'P';
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->icon().isNull() ? 'B' : 'M';
    if (auto* l = qobject_cast<QLabel*>(w)) return l->pixmap().isNull() ? 'T' : 'I';
    return '?';
}

QString TextOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    // Anything else, such as the progress bar, gives an empty string, which is what the bar's row
    // in kRunLayout expects.
    return {};
}

QPixmap ImageOf(QWidget* w) {
    // An icon has no single size, so it is rendered at 16 by 16 to be compared with ImagePixmap,
    // although the image buttons themselves measure 32 by 32. A label's pixmap is taken as it is.
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->icon().pixmap(16, 16);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->pixmap();
    return {};
}

// Gadget numbers of the window's widgets in creation order.
std::vector<int> CreationOrder(StatusWindow& window) {
    std::vector<int> order;
    // Qt appends each new child to this list, but raising or lowering a widget moves it within the
    // list, so a raise() in the window would show up here as a changed order. Children that are no
    // gadget match no slot and are passed over.
    for (QObject* child : window.Window()->children()) {
        for (int g = 1; g < kGadgetSlots; ++g) {
            if (window.GadgetWidget(g) == child) order.push_back(g);
        }
    }
    return order;
}

// Holds a fresh window against a table in three ways: each row has its widget with the right
// place, kind, tooltip and content, the widgets were created in row order, and slots without a row
// are empty. Both layouts are 510 wide, so only the height is passed in. The ASSERT on a missing
// widget leaves this function at once, and the later checks are then not made.
void CheckLayout(StatusWindow& window, const std::vector<Expected>& table, int height) {
    EXPECT_EQ(window.Window()->size(), QSize(510, height));
    std::vector<int> wanted;
    for (const Expected& e : table) {
        SCOPED_TRACE(testing::Message() << "gadget " << e.gadget);
        wanted.push_back(e.gadget);
        QWidget* w = window.GadgetWidget(e.gadget);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), QRect(e.x, e.y, e.w, e.h));
        EXPECT_EQ(KindOf(w), e.kind);
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(e.tooltip));
        if (e.image >= 0) {
            EXPECT_TRUE(SameImage(ImageOf(w), ImagePixmap(e.image)));
        } else {
            EXPECT_EQ(TextOf(w), QString::fromUtf8(e.text));
        }
        // One-line texts must not be cut by their box.
        if (e.kind == 'T' && e.h <= 18) {
            // The limit of 18 picks the boxes meant for a single line: FieldRouter at 100 by 18 is
            // measured, NoteRetry at 225 by 30 is not, since its text is wider than one line of
            // the box. The widget's own font is used, so a font that was shrunk to fit is measured
            // as shrunk.
            EXPECT_LE(w->fontMetrics().horizontalAdvance(TextOf(w)), e.w);
            EXPECT_LE(w->fontMetrics().height(), e.h);
        }
    }
    // The comparison covers more than order: a gadget that is not a direct child of the window, or
    // a row that stands in the table twice, makes the two lists differ as well.
    EXPECT_EQ(CreationOrder(window), wanted);
    for (int g = 1; g < kGadgetSlots; ++g) {
        bool listed = false;
        for (const Expected& e : table) listed = listed || e.gadget == g;
        if (!listed) {
            // A gadget of the other layout must not exist at all, hidden or not. In the
            // configuration layout this holds for ProgressWake and LedHistory, in the run layout
            // for TextCommandLine and the buttons.
            EXPECT_EQ(window.GadgetWidget(g), nullptr) << "gadget " << g;
        }
    }
}

// The pictures are for a person to look at; nothing compares them with a stored one. The result of
// mkpath is not checked, but a folder that could not be made lets the save fail, and that is
// reported. The file format follows from the ending of `name`.
void SaveArtifact(QWidget* w, const char* name) {
    const QString dir = QStringLiteral(ZF_ARTIFACT_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
}

TEST(StatusWindowLayout, RunLayoutWithHistoryMatchesTable) {
    StatusWindow window(SampleSettings(0, 1), 0);
    CheckLayout(window, kRunLayout, 250);
}

TEST(StatusWindowLayout, ConfigLayoutMatchesTable) {
    StatusWindow window(SampleSettings(1), 1);
    CheckLayout(window, kConfigLayout, 405);
}

// The route line is one line: the longest usual interface name with a
// source and a gateway address still fits, and the run layout has none.
TEST(StatusWindowLayout, RouteLineFitsAllItsPartsInTheConfigurationLayoutOnly) {
    StatusWindow window(SampleSettings(1), 1);
    window.SetText(InfoRoute, QStringLiteral("to 198.51.100.200 via enp0s31f6u2, from 198.51.100.101, "
                                             "gateway 198.51.100.254"));
    auto* line = qobject_cast<QLabel*>(window.GadgetWidget(InfoRoute));
    ASSERT_NE(line, nullptr);
    // The line is 470 pixels wide according to kConfigLayout. Its text is set after the window was
    // built, so the font has to leave room for it already.
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
    StatusWindow run(SampleSettings(0, 1), 0);
    EXPECT_EQ(run.GadgetWidget(InfoRoute), nullptr);
}

TEST(StatusWindowLayout, TabKeyFollowsCreationOrder) {
    StatusWindow window(SampleSettings(1), 1);
    QWidget* frame = window.Window();
    // Without an active window there is no focus widget, and the key clicks below would have
    // nothing to go to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    window.GadgetWidget(FieldAdapter)->setFocus();
    // Focus starts on FieldAdapter, so the first Tab must reach FieldRouter. The last entry is
    // FieldAdapter again: the Tab from ButtonExit has to wrap round to the start. Labels are
    // absent because Tab passes them by.
    const int order[] = {FieldRouter,           FieldServer,         FieldMac,
                         ButtonCopyMac,         FieldRetry,          FieldOther,
                         ButtonAutorunAdd,      ButtonAutorunRemove, ButtonShortcut,
                         ButtonCopyCommandLine, ButtonHelp,          ButtonExit,
                         FieldAdapter};
    for (int gadget : order) {
        // Each key goes to whichever widget has the focus now, not to the expected one, so one
        // wrong step makes the following ones fail too. The first failure is the one to read.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), window.GadgetWidget(gadget)) << "gadget " << gadget;
    }
}

TEST(StatusWindowAccessibility, FieldsAndButtonsHaveNamesAndCaptionsTheirBuddies) {
    StatusWindow window(SampleSettings(1), 1);
    for (const NameCase& c : kConfigNames) {
        SCOPED_TRACE(testing::Message() << "gadget " << c.gadget);
        QWidget* w = window.GadgetWidget(c.gadget);
        ASSERT_NE(w, nullptr);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(c.name));
        if (c.caption == 0) continue;
        auto* caption = qobject_cast<QLabel*>(window.GadgetWidget(c.caption));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->buddy(), w);
        EXPECT_EQ(caption->text(), QString::fromUtf8(c.name));
        // The caption is what assistive tools see as the field's label.
        const auto labels = face->relations(QAccessible::Label);
        // Ends the test here if the count is wrong, because first() on an empty list is not
        // allowed. A second label would make a screen reader's choice of caption unclear.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first().first->object(), caption);
    }
    // No field or button of the layout is left out of the table.
    for (int g = 1; g < kGadgetSlots; ++g) {
        QWidget* w = window.GadgetWidget(g);
        // qobject_cast gives null for a null pointer, so empty slots drop out here together with
        // the labels.
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QPushButton*>(w)) continue;
        bool listed = false;
        for (const NameCase& c : kConfigNames) listed = listed || c.gadget == g;
        EXPECT_TRUE(listed) << "gadget " << g;
    }
}

TEST(StatusWindowAccessibility, RunLayoutCaptionsNameTheirTexts) {
    StatusWindow window(SampleSettings(0, 1), 0);
    const std::pair<int, int> pairs[] = {{LabelAdapter, FieldAdapter},
                                         {LabelRouter, FieldRouter},
                                         {LabelServer, FieldServer},
                                         {LabelMac, FieldMac}};
    for (const auto& [caption, field] : pairs) {
        auto* label = qobject_cast<QLabel*>(window.GadgetWidget(caption));
        ASSERT_NE(label, nullptr) << caption;
        // In this layout the fields are labels themselves, so the buddy moves no focus; it only
        // ties the caption to the text it names.
        EXPECT_EQ(label->buddy(), window.GadgetWidget(field)) << caption;
    }
}

TEST(StatusWindowLayout, LedAutorunFollowsTheEntry) {
    for (int exists : {0, 1}) {
        StatusWindow window(SampleSettings(1), exists);
        // The LED exists in both cases and only its visibility differs. isHidden() asks about the
        // LED itself, while isVisible() would also depend on the window being on the screen.
        EXPECT_EQ(window.GadgetWidget(LedAutorun)->isHidden(), exists == 0);
    }
}

TEST(StatusWindowLayout, TitleAndScreenshots) {
    Settings run = SampleSettings(0, 1);
    StatusWindow runWindow(run, 0);
    EXPECT_EQ(runWindow.Window()->windowTitle(),
              QStringLiteral("Zorbelfink - v1.44 - ") + kProgramNotice);
    // Each of the four LEDs gets a different colour, so one picture shows red, green, yellow and
    // cyan together.
    runWindow.SetLed(LedAdapter, LedGreen);
    runWindow.SetLed(LedRouter, LedYellow);
    runWindow.SetLed(LedServer, LedRed);
    runWindow.SetLed(LedHistory, LedCyan);
    runWindow.SetText(InfoAdapter, QStringLiteral("192.168.0.23\r\n10.8.0.2"));
    runWindow.SetText(InfoRouter, QStringLiteral("invalid address"));
    runWindow.SetText(InfoServer, QStringLiteral("no answer\r\nmagic packet sent"));
    runWindow.SetProgress(420);
    SaveArtifact(runWindow.Window(), "status_run.png");

    // Both colours have to be set, since one alone is not applied (see
    // AppliedOnlyWithBothInTheRunLayout). `run` is changed only after runWindow was built and
    // saved.
    run.frontColor = 0xFFFFFF;
    run.backColor = 0x000000;
    StatusWindow blackWindow(run, 0);
    blackWindow.SetText(InfoServer, QStringLiteral("fileserver\r\n192.168.0.6 3 ms"));
    blackWindow.SetProgress(700);
    SaveArtifact(blackWindow.Window(), "status_run_black.png");

    StatusWindow configWindow(SampleSettings(1), 1);
    // What the composer makes of these settings (the 2x screenshot composes it).
    configWindow.SetText(TextCommandLine,
                         QStringLiteral("zorbelfink adapter 192.168.*.* router 192.168.0.1 server "
                                        "192.168.0.6 mac d0:50:99:48:e1:9d retry 1200 history"));
    configWindow.SetLed(LedServer, LedGreen);
    configWindow.SetLed(LedRouter, LedRed);
    configWindow.SetText(InfoServer, QStringLiteral("fileserver\r\n192.168.0.6 3 ms"));
    SaveArtifact(configWindow.Window(), "status_config.png");
    // The palette is changed on the finished window, after its light picture was saved. This
    // layout sets no palettes of its own, so the widgets inherit the dark one from the frame.
    configWindow.Window()->setPalette(DarkPalette());
    SaveArtifact(configWindow.Window(), "status_config_dark.png");
}

TEST(StatusWindowLayout, RunWithARedRouterScreenshots) {
    const QImage shot = GrabRunWithRedRouter({});
    // The size of a grab is in device pixels, so it equals the 510 by 250 of the run layout only
    // at a scale factor of 1. The helper saves the light and the dark picture; only the light one
    // comes back.
    EXPECT_EQ(shot.size(), QSize(510, 250));
}

TEST(StatusWindowLayout, FontShrinksOnlyWhenTextsDoNotFit) {
    QFont base = QApplication::font();
    base.setPointSizeF(20);
    const QStringList texts = {QStringLiteral("Adapter (local IP)")};
    const QFont fitted = FittingFont(base, texts, 100, 16);
    // At 20 points the caption does not fit a box of 100 by 16, so the size must go down. The two
    // checks after this one make sure that it went down far enough in width and in height.
    EXPECT_LT(fitted.pointSizeF(), 20);
    EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(texts[0]), 100);
    EXPECT_LE(QFontMetrics(fitted).height(), 16);
    // A text that fits keeps the font as it is.
    base.setPointSizeF(8);
    EXPECT_EQ(FittingFont(base, {QStringLiteral("ab")}, 100, 16).pointSizeF(), 8);
}

struct StyleCase {
    int borderStyle;
    WindowStyle style;
    bool shown;
    Qt::WindowType type;
    bool frameless;
    bool closeBox;
};

TEST(StatusWindowStyle, BorderStyleSelectsTheFrame) {
    // Values outside 0 to 3, such as -1 and 42, have to act like 3, the normal window. Border 0
    // keeps the normal window's flags and differs from it only in not being shown.
    const StyleCase cases[] = {
        {0, StyleHidden, false, Qt::Window, false, true},
        {1, StyleBorderless, true, Qt::Window, true, false},
        {2, StyleTool, true, Qt::Tool, false, false},
        {3, StyleNormal, true, Qt::Window, false, true},
        {-1, StyleNormal, true, Qt::Window, false, true},
        {42, StyleNormal, true, Qt::Window, false, true},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.borderStyle);
        Settings s = SampleSettings(0);
        s.borderStyle = c.borderStyle;
        StatusWindow window(s, 0);
        QWidget* frame = window.Window();
        const Qt::WindowFlags flags = frame->windowFlags();
        EXPECT_EQ(window.Style(), c.style);
        EXPECT_EQ(frame->isVisible(), c.shown);
        // The type has to be masked out and compared whole: Qt::Tool contains the bit of
        // Qt::Window, so testing for the Window flag would also succeed on a tool window.
        EXPECT_EQ(flags & Qt::WindowType_Mask, c.type);
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), c.frameless);
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.closeBox);
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Around the help viewer: back where it was, and a hidden window stays unseen.
        const QRect before = frame->geometry();
        window.HideWindow();
        EXPECT_FALSE(frame->isVisible());
        window.ShowWindow();
        EXPECT_EQ(frame->isVisible(), c.shown);
        EXPECT_EQ(frame->geometry(), before);
    }
}

TEST(StatusWindowStyle, NoDisplayKeepsTheWindowUnseen) {
    StatusWindow window(SampleSettings(0), 0, false);
    // Asks for the window explicitly: the `false` given to the constructor must outlast a later
    // ShowWindow. The style stays StyleNormal, so the style alone does not tell whether the window
    // can be seen.
    window.ShowWindow();
    EXPECT_FALSE(window.Window()->isVisible());
    EXPECT_EQ(window.Style(), StyleNormal);
}

TEST(StatusWindowStyle, CentredOnThePrimaryScreen) {
    StatusWindow window(SampleSettings(1), 0);
    const QRect outer = window.Window()->frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(window.Window()->isVisible());
    // The outer size, frame included, is what gets centred, on the whole screen and not just the
    // part that panels leave free. CentredOrigin supplies the expected value here; its own
    // arithmetic is pinned by fixed numbers in the next test.
    EXPECT_EQ(outer.topLeft(), CentredOrigin(outer.size(), screen));
}

TEST(StatusWindowStyle, CentredOriginClampsToTheEdge) {
    struct Case {
        QSize frame;
        QRect screen;
        QPoint origin;
    } cases[] = {
        {{510, 250}, {0, 0, 800, 600}, {145, 175}},
        {{511, 251}, {0, 0, 800, 600}, {144, 174}},  // halves truncate
        {{1000, 250}, {0, 0, 800, 600}, {0, 175}},
        {{510, 700}, {0, 0, 800, 600}, {145, 0}},
        {{512, 256}, {1920, 100, 1280, 1024}, {2304, 484}},
        {{1300, 1100}, {1920, 100, 1280, 1024}, {1920, 100}},
    };
    // First row: (800 - 510) / 2 = 145 and (600 - 250) / 2 = 175. A frame 1000 wide would start at
    // -100 and is held at 0. On a screen that begins at 1920,100 its origin is added: 1920 + (1280
    // - 512) / 2 = 2304 and 100 + (1024 - 256) / 2 = 484. A frame too large for that screen starts
    // at 1920,100, not at 0,0.
    for (const Case& c : cases) EXPECT_EQ(CentredOrigin(c.frame, c.screen), c.origin);
}

struct ColourCase {
    int configMode;
    // A colour has its red in the lowest byte, so 0x0000FF is red; -1 means that none was given.
    // Black is 0 and therefore a real colour, which is why 0 cannot stand for "not set".
    int32_t front;
    int32_t back;
    bool applied;
};

TEST(StatusWindowColours, AppliedOnlyWithBothInTheRunLayout) {
    const ColourCase cases[] = {
        {0, 0x0000FF, 0x804020, true},  // red text on 0x20,0x40,0x80
        {0, 0xFFFFFF, 0x000000, true},  // the "black" keyword
        {0, 0x0000FF, -1, false},       {0, -1, 0x804020, false},
        {1, 0xFFFFFF, 0x000000, false},  // configuration keeps system colours
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "front " << c.front << " back " << c.back << " config " << c.configMode);
        // History is switched on because the loop over the coloured gadgets below includes
        // LedHistory, which would otherwise be a null pointer.
        Settings s = SampleSettings(c.configMode, 1);
        s.frontColor = c.front;
        s.backColor = c.back;
        StatusWindow window(s, 0);
        if (!c.applied) {
            // Qt sets this attribute when a widget is given a palette of its own, and not when it
            // merely inherits one. It being clear shows that the system colours were left alone,
            // whatever they are on this machine.
            EXPECT_FALSE(window.Window()->testAttribute(Qt::WA_SetPalette));
            for (int g = 1; g < kGadgetSlots; ++g) {
                if (QWidget* w = window.GadgetWidget(g)) {
                    EXPECT_FALSE(w->testAttribute(Qt::WA_SetPalette)) << "gadget " << g;
                }
            }
            continue;
        }
        const QColor front = ColourFromBgr(c.front);
        const QColor back = ColourFromBgr(c.back);
        EXPECT_EQ(window.Window()->palette().color(QPalette::Window), back);
        for (int g : {LedAdapter, LabelRouter, FieldServer, InfoServer, LedHistory}) {
            const QPalette p = window.GadgetWidget(g)->palette();
            EXPECT_EQ(p.color(QPalette::Window), back) << "gadget " << g;
            EXPECT_EQ(p.color(QPalette::WindowText), front) << "gadget " << g;
        }
        EXPECT_EQ(window.GadgetWidget(ProgressWake)->palette().color(QPalette::Highlight), front);
    }
    // The expected colours above come from ColourFromBgr as well, so a swap of red and blue there
    // would go unnoticed without this fixed value: 0x804020 is red 0x20, green 0x40 and blue 0x80.
    EXPECT_EQ(ColourFromBgr(0x804020), QColor(0x20, 0x40, 0x80));
}

TEST(StatusWindowGadgets, LedHistoryOnlyWithHistory) {
    StatusWindow without(SampleSettings(0, 0), 0);
    without.SetLed(LedHistory, LedRed);
    EXPECT_EQ(without.GadgetWidget(LedHistory), nullptr);
    // Neither the image just set nor the white an LED starts with may be reported for an LED that
    // does not exist.
    for (int image = 0; image < kImageCount; ++image)
        EXPECT_EQ(without.LedShows(LedHistory, image), 0);

    StatusWindow with(SampleSettings(0, 1), 0);
    EXPECT_EQ(with.LedShows(LedHistory, LedWhite), 1);
    with.SetLed(LedHistory, LedCyan);
    EXPECT_EQ(with.LedShows(LedHistory, LedCyan), 1);
    EXPECT_EQ(with.LedShows(LedHistory, LedWhite), 0);
}

TEST(StatusWindowGadgets, AnLedsTextIsItsTooltip) {
    StatusWindow window(SampleSettings(0, 1), 0);
    const QString why = QStringLiteral("not saved: /opt/zf/zorbelfink.his is a symbolic link");
    window.SetText(LedHistory, why);
    QWidget* led = window.GadgetWidget(LedHistory);
    EXPECT_EQ(led->toolTip(), why);
    // The LED still shows its image, not the words.
    EXPECT_TRUE(SameImage(ImageOf(led), ImagePixmap(LedWhite)));
    // A QLabel holds either a text or a pixmap, and setting the one drops the other. Words written
    // to the label itself would therefore wipe out the LED's picture.
    EXPECT_EQ(qobject_cast<QLabel*>(led)->text(), QString());
}

TEST(StatusWindowGadgets, SetLedShowsAndRemembersTheImage) {
    StatusWindow window(SampleSettings(0), 0);
    for (int gadget : {LedAdapter, LedRouter, LedServer}) {
        EXPECT_EQ(window.LedShows(gadget, LedWhite), 1);
        // White comes last on purpose: the check after the loops expects LedServer still to be
        // white once an unknown image has been refused.
        for (int image : {LedRed, LedGreen, LedYellow, LedCyan, LedWhite}) {
            window.SetLed(gadget, image);
            EXPECT_EQ(window.LedShows(gadget, image), 1);
            // Asks for a colour that is not shown: red, or green when red is the one just set.
            EXPECT_EQ(window.LedShows(gadget, image == LedRed ? LedGreen : LedRed), 0);
            EXPECT_TRUE(SameImage(ImageOf(window.GadgetWidget(gadget)), ImagePixmap(image)));
        }
    }
    // Not an image gadget, or no such image: nothing changes.
    window.SetLed(InfoServer, LedRed);
    EXPECT_EQ(window.LedShows(InfoServer, LedRed), 0);
    window.SetLed(LedServer, 11);
    EXPECT_EQ(window.LedShows(LedServer, LedWhite), 1);
}

TEST(StatusWindowGadgets, TextsShowLineBreaksAndStayPlain) {
    StatusWindow window(SampleSettings(1), 0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Window()));
    // Takes events off the window until none is left, so that the last check of this test sees
    // only what the SetText calls caused. The limit of 100 keeps a steady stream of events from
    // hanging the test.
    for (int i = 0; i < 100 && window.WaitEvent(0).kind != EventNone; ++i) {
    }  // the first field's focus
    window.SetText(InfoServer, QStringLiteral("fileserver\r\n<b>192.168.0.6</b>"));
    auto* info = qobject_cast<QLabel*>(window.GadgetWidget(InfoServer));
    // The tags have to come through as typed. QLabel guesses the format by default and would take
    // <b> for markup, so text sent back by a device could change how the line looks.
    EXPECT_EQ(info->text(), QStringLiteral("fileserver\n<b>192.168.0.6</b>"));
    EXPECT_EQ(info->textFormat(), Qt::PlainText);

    window.SetText(FieldMac, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(window.GetText(FieldMac), QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(window.GetText(FieldRetry), QStringLiteral("1200"));
    EXPECT_EQ(window.GetText(FieldOther), QStringLiteral("history"));
    // A text set by the program is no gadget event; only the user's edits are.
    EXPECT_EQ(window.WaitEvent(0).kind, EventNone);
}

TEST(StatusWindowGadgets, MissingGadgetsAreIgnored) {
    StatusWindow run(SampleSettings(0), 0);
    run.SetText(TextCommandLine, QStringLiteral("x"));
    EXPECT_EQ(run.GetText(TextCommandLine), QString());
    EXPECT_EQ(run.GetText(FieldRetry), QString());
    run.SetVisible(LedAutorun, true);
    // Numbers that belong to no gadget, on both sides of the valid range. Setting must do nothing,
    // and reading must give 0 or an empty string, just as for a gadget that the layout lacks.
    for (int gadget : {0, -1, 32, 1000}) {
        run.SetLed(gadget, LedRed);
        run.SetText(gadget, QStringLiteral("x"));
        run.SetVisible(gadget, false);
        EXPECT_EQ(run.LedShows(gadget, LedRed), 0);
        EXPECT_EQ(run.GetText(gadget), QString());
    }
    StatusWindow config(SampleSettings(1), 0);
    config.SetProgress(500);  // the configuration layout has no bar
    EXPECT_EQ(config.GadgetWidget(ProgressWake), nullptr);
}

// A number value the parser had to read otherwise is told in the tooltip of
// its field, below the field's own tip; values without a field change nothing.
TEST(StatusWindowGadgets, NumberNotesGoToTheirFieldsTooltip) {
    const QString note = QStringLiteral("retry '4294967596' is out of range; 1200 is used");
    StatusWindow config(SampleSettings(1), 0);
    ShowNumberNote(config, QStringLiteral("retry"), note);
    ShowNumberNote(config, QStringLiteral("linger"),
                   QStringLiteral("linger 'x' is not a number; 0 is used"));
    EXPECT_EQ(config.GadgetWidget(FieldRetry)->toolTip(),
              QStringLiteral("Retry time in msec\n") + note);
    for (int gadget = 1; gadget < kGadgetSlots; ++gadget) {
        QWidget* w = config.GadgetWidget(gadget);
        if (w != nullptr && gadget != FieldRetry) {
            // The notes quote the value they are about, and none of the layout's own tooltips
            // contains an apostrophe, so an apostrophe betrays a note on the wrong gadget. A new
            // tip with an apostrophe in it would break this check.
            EXPECT_FALSE(w->toolTip().contains(u'\'')) << gadget;
        }
    }
    StatusWindow run(SampleSettings(0), 0);
    ShowNumberNote(run, QStringLiteral("retry"), note);  // the run layout has no retry field
    EXPECT_EQ(run.GadgetWidget(FieldRetry), nullptr);
}

TEST(StatusWindowGadgets, ProgressStaysInRange) {
    StatusWindow window(SampleSettings(0), 0);
    auto* bar = qobject_cast<QProgressBar*>(window.GadgetWidget(ProgressWake));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 0);
    // Pairs of the value set and the value the bar must then hold, within 0 to 1000. The -5
    // arrives while the bar stands at 1000, so the expected 0 shows that it is brought to the
    // nearer end; QProgressBar::setValue by itself ignores a value out of range and would leave
    // 1000.
    const int values[][2] = {{400, 400}, {1000, 1000}, {1500, 1000}, {-5, 0}, {0, 0}};
    for (const auto& v : values) {
        window.SetProgress(v[0]);
        EXPECT_EQ(bar->value(), v[1]) << "set " << v[0];
    }
}

}  // namespace
