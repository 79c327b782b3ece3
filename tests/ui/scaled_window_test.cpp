// The configuration window and the help viewer on a screen at 2x scale (the
// binary's main sets QT_SCALE_FACTOR): the images come from their own 2x
// drawings, the layout keeps its logical size, and screenshots of the light
// and dark themes are left for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "resources/help_text.h"
#include "startup/program_config_hooks.h"
#include "tests/ui/dark_palette.h"
#include "tests/ui/run_screenshot.h"
#include "tests/ui/sample_settings.h"
#include "ui/composer.h"
#include "ui/help_viewer.h"
#include "ui/images.h"
#include "ui/qt_config_actions.h"
#include "ui/status_window.h"

namespace {

// QImage counts images of different formats as unequal, so both sides of a comparison go through
// this one format first.
QImage Pixels(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A failed ASSERT leaves only this helper; the calling test goes on, though it is marked as
// failed.
void Save(const QImage& image, const char* name) {
    const QString dir = QStringLiteral(ZF_ARTIFACT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QLatin1String(name)));
}

class ScaledWindow : public testing::Test {
   protected:
    // The members are built before this runs, so the window exists already and only its command
    // line is still to be filled. A failed scale check keeps the test body from running, where
    // each pixel size would be wrong.
    void SetUp() override {
        ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "QT_SCALE_FACTOR=2 expected";
        ComposeCommandLine(settings_, window_);
    }
    // Must stay declared before window_, which is initialised from it.
    Settings settings_ = SampleSettings(1);
    StatusWindow window_{settings_, 1};
    QtConfigActions actions_{ProgramConfigHooks()};
};

TEST_F(ScaledWindow, ButtonsAndLedsShowTheirOwnDrawings) {
    const std::pair<int, int> buttons[] = {
        {ButtonAutorunAdd, IconAutorunAdd},
        {ButtonAutorunRemove, IconAutorunRemove},
        {ButtonShortcut, IconShortcut},
        {ButtonCopyCommandLine, IconCopy},
        {ButtonHelp, IconHelp},
        {ButtonExit, IconExit},
    };
    for (const auto& [gadget, image] : buttons) {
        auto* button = qobject_cast<QPushButton*>(window_.GadgetWidget(gadget));
        ASSERT_NE(button, nullptr) << gadget;
        // The icon is asked for its logical size at the button's own ratio: 16x16 at 2.0 gives the
        // 32x32 pixels expected below.
        const QPixmap shown = button->icon().pixmap(button->iconSize(), button->devicePixelRatio());
        EXPECT_EQ(shown.size(), QSize(32, 32)) << gadget;
        EXPECT_EQ(Pixels(shown), Pixels(ImagePixmapFor(image, 2.0))) << gadget;
        // A 16x16 drawing merely enlarged would also pass the size check, so the picture must
        // differ from that enlargement.
        EXPECT_NE(Pixels(shown), Pixels(ImagePixmap(image).scaled(32, 32))) << gadget;
    }
    window_.SetLed(LedServer, LedGreen);
    const std::pair<int, int> leds[] = {
        {LedAdapter, LedWhite}, {LedServer, LedGreen}, {LedAutorun, LedGreen}};
    for (const auto& [gadget, image] : leds) {
        auto* led = qobject_cast<QLabel*>(window_.GadgetWidget(gadget));
        ASSERT_NE(led, nullptr) << gadget;
        EXPECT_EQ(led->pixmap().size(), QSize(32, 32)) << gadget;
        EXPECT_EQ(led->pixmap().devicePixelRatio(), 2.0) << gadget;
        EXPECT_EQ(Pixels(led->pixmap()), Pixels(ImagePixmapFor(image, 2.0))) << gadget;
        // The label keeps its logical size while its pixmap has twice the pixels each way: 32 /
        // 2.0 = 16.
        EXPECT_EQ(led->size(), QSize(16, 16)) << gadget;
    }
}

TEST_F(ScaledWindow, Screenshots) {
    // This text comes from ComposeCommandLine in SetUp. The MAC address keeps the lower case of
    // the settings here.
    EXPECT_EQ(window_.GetText(TextCommandLine),
              QStringLiteral("zorbelfink adapter 192.168.*.* router 192.168.0.1 server "
                             "192.168.0.6 mac d0:50:99:48:e1:9d retry 1200 history"));
    window_.SetLed(LedServer, LedGreen);
    window_.SetLed(LedRouter, LedRed);
    window_.SetText(InfoServer, QStringLiteral("fileserver\r\n192.168.0.6 3 ms"));
    const QImage light = window_.Window()->grab().toImage();
    // The logical 510x405 of the configuration layout, doubled.
    EXPECT_EQ(light.size(), QSize(1020, 810));
    Save(light, "status_config@2x.png");
    window_.Window()->setPalette(DarkPalette());
    Save(window_.Window()->grab().toImage(), "status_config_dark@2x.png");

    // The run layout is 510x250, doubled here. The suffix keeps these pictures apart from the
    // unscaled ones, which are saved under the same base names.
    EXPECT_EQ(GrabRunWithRedRouter("@2x").size(), QSize(1020, 500));

    HelpWindow help(HelpViewerTitle(), QString::fromLatin1(HelpText()), 1080);
    help.show();
    Save(help.grab().toImage(), "help_viewer@2x.png");
}

}  // namespace
