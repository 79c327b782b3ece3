// The embedded images: all there, 16x16, in their colour depth and colours,
// with drawings of their own for 2x and 4x screens.
#include "ui/images.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "sequence/gadgets.h"
#include "tests/ui/sample_settings.h"
#include "ui/status_window.h"

namespace {

struct ImageCase {
    int image;
    const char* path;
    QImage::Format format;  // what the file's colour depth loads as
    QRgb centre;            // pixel (3, 6), clear of the marks; 0 to skip
};

const ImageCase kImages[] = {
    {LedRed, ":/images/led_red.png", QImage::Format_Indexed8, qRgb(255, 0, 0)},
    {LedGreen, ":/images/led_green.png", QImage::Format_Indexed8, qRgb(0, 255, 0)},
    {LedWhite, ":/images/led_white.png", QImage::Format_Indexed8, qRgb(255, 255, 255)},
    {LedYellow, ":/images/led_yellow.png", QImage::Format_Indexed8, qRgb(255, 255, 0)},
    {LedCyan, ":/images/led_cyan.png", QImage::Format_Indexed8, qRgb(0, 255, 255)},
    {IconAutorunAdd, ":/images/autorun_add.png", QImage::Format_ARGB32, 0},
    {IconAutorunRemove, ":/images/autorun_remove.png", QImage::Format_ARGB32, 0},
    {IconCopy, ":/images/copy.png", QImage::Format_Indexed8, 0},
    {IconHelp, ":/images/help.png", QImage::Format_Indexed8, 0},
    {IconExit, ":/images/exit.png", QImage::Format_Indexed8, 0},
    {IconShortcut, ":/images/shortcut.png", QImage::Format_RGB32, 0},
};

TEST(Images, ElevenImagesInTheirDepths) {
    EXPECT_EQ(LoadImages(), kImageCount);
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.path);
        const QImage file(QString::fromLatin1(c.path));
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(file.size(), QSize(16, 16));
        EXPECT_EQ(file.format(), c.format);
        if (c.format == QImage::Format_Indexed8) {
            EXPECT_LE(file.colorCount(), 16);
        }
        EXPECT_EQ(ImagePixmap(c.image).size(), QSize(16, 16));
        EXPECT_EQ(
            ImagePixmap(c.image).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            file.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        if (c.centre) {
            // A lamp: its colour inside, a black rim, transparent corners.
            EXPECT_EQ(file.pixel(3, 6), c.centre);
            EXPECT_EQ(file.pixel(8, 0), qRgb(0, 0, 0));
            EXPECT_EQ(qAlpha(file.pixel(0, 0)), 0);
        }
    }
    EXPECT_TRUE(ImagePixmap(-1).isNull());
    EXPECT_TRUE(ImagePixmap(kImageCount).isNull());
    EXPECT_FALSE(ProgramIcon().isNull());
}

QImage Premultiplied(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The 16x16 image at 1x, its own drawings at 2x and 4x, never an enlargement.
TEST(Images, EachScaleGetsItsOwnDrawing) {
    const struct {
        qreal ratio;
        const char* folder;
        int pixels;
    } scales[] = {{1.0, "", 16}, {2.0, "x2/", 32}, {4.0, "x4/", 64}};
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ImageIcon(c.image).availableSizes(),
                  (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(64, 64)}));
        for (const auto& scale : scales) {
            SCOPED_TRACE(scale.ratio);
            QString path = QString::fromLatin1(c.path);
            path.insert(path.lastIndexOf(QLatin1Char('/')) + 1, QLatin1StringView(scale.folder));
            const QImage file(path);
            ASSERT_EQ(file.size(), QSize(scale.pixels, scale.pixels)) << qPrintable(path);
            const QPixmap shown = ImagePixmapFor(c.image, scale.ratio);
            EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(16, 16));
            EXPECT_EQ(Premultiplied(shown),
                      file.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }
    EXPECT_TRUE(ImageIcon(-1).isNull());
    EXPECT_TRUE(ImagePixmapFor(kImageCount, 2.0).isNull());
}

// Pixels of `image`, laid on `ground`, that differ clearly from it.
int StandingOut(const QImage& image, QColor ground) {
    QImage laid(image.size(), QImage::Format_RGB32);
    laid.fill(ground);
    QImage pixels = image;
    pixels.setDevicePixelRatio(1.0);  // every pixel of a 2x or 4x drawing
    QPainter painter(&laid);
    painter.drawImage(0, 0, pixels);
    painter.end();
    int count = 0;
    for (int y = 0; y < laid.height(); ++y) {
        for (int x = 0; x < laid.width(); ++x) {
            const QRgb p = laid.pixel(x, y);
            const int dr = qRed(p) - ground.red(), dg = qGreen(p) - ground.green(),
                      db = qBlue(p) - ground.blue();
            if (dr * dr + dg * dg + db * db >= 96 * 96) ++count;
        }
    }
    return count;
}

// Light and dark desktop themes: a good part of each button image (a thin
// question mark takes a sixth) must stand out from either ground.
TEST(Images, ButtonImagesReadOnLightAndDarkButtons) {
    const QColor grounds[] = {QColor(0xEF, 0xEF, 0xEF), QColor(0x35, 0x35, 0x35)};
    for (int image = IconAutorunAdd; image <= IconShortcut; ++image) {
        for (qreal ratio : {1.0, 2.0, 4.0}) {
            const QImage drawn = Premultiplied(ImagePixmapFor(image, ratio));
            for (const QColor& ground : grounds) {
                const double share = double(StandingOut(drawn, ground)) /
                                     (drawn.width() * drawn.height());
                EXPECT_GE(share, 0.15) << "image " << image << " at " << ratio << "x on "
                                      << qPrintable(ground.name());
            }
        }
    }
}

// Share of the picture in strong colour (saturation and alpha above half).
double ColouredShare(const QImage& image) {
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = QColor::fromRgba(image.pixel(x, y));
            if (p.alpha() > 128 && p.hsvSaturationF() > 0.5) ++coloured;
        }
    }
    return double(coloured) / (image.width() * image.height());
}

// Removing the entry is an action of its own, not the add button disabled:
// the flag keeps its colours and carries a mark the add flag lacks.
TEST(Images, RemoveFlagIsInColourWithAMarkOfItsOwn) {
    for (qreal ratio : {1.0, 2.0, 4.0}) {
        SCOPED_TRACE(ratio);
        const QImage add = ImagePixmapFor(IconAutorunAdd, ratio).toImage();
        const QImage remove = ImagePixmapFor(IconAutorunRemove, ratio).toImage();
        EXPECT_GE(ColouredShare(remove), 0.75 * ColouredShare(add));
        // The lower right quarter, where the mark sits, differs most.
        const int half = add.width() / 2;
        int differing = 0;
        for (int y = half; y < add.height(); ++y) {
            for (int x = half; x < add.width(); ++x) {
                if (add.pixel(x, y) != remove.pixel(x, y)) ++differing;
            }
        }
        EXPECT_GE(differing, half * half / 3);
    }
}

// Pixels inside the lamp's rim that are black: the mark.
QList<bool> MarkOf(const QImage& lamp) {
    const int n = lamp.width();
    const double inner = n / 2.0 * 0.78;
    QList<bool> mark;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const QRgb p = lamp.pixel(x, y);
            const bool inside = std::hypot(x + 0.5 - n / 2.0, y + 0.5 - n / 2.0) < inner;
            mark.append(inside && qAlpha(p) > 200 && std::max({qRed(p), qGreen(p), qBlue(p)}) < 48);
        }
    }
    return mark;
}

// Not by colour alone: at every size each lamp carries a black mark of its
// own (white none), so two states differ in shape, not only in hue.
TEST(Images, LedsCarryAMarkBesideTheirColour) {
    const int leds[] = {LedRed, LedGreen, LedYellow, LedCyan, LedWhite};
    for (qreal ratio : {1.0, 2.0, 4.0}) {
        QList<QList<bool>> marks;
        for (int led : leds) {
            const QImage lamp = Premultiplied(ImagePixmapFor(led, ratio)).convertToFormat(QImage::Format_ARGB32);
            marks.append(MarkOf(lamp));
            const int n = lamp.width();
            const auto size = marks.last().count(true);
            if (led == LedWhite) {
                EXPECT_EQ(size, 0) << "white at " << ratio;
            } else {
                EXPECT_GE(size, n * n / 20) << "led " << led << " at " << ratio;
            }
        }
        for (int a = 0; a < marks.size(); ++a) {
            for (int b = a + 1; b < marks.size(); ++b) {
                int differing = 0;
                for (int i = 0; i < marks[a].size(); ++i) differing += marks[a][i] != marks[b][i];
                EXPECT_GE(differing, marks[a].size() / 25) << leds[a] << " and " << leds[b] << " at " << ratio;
            }
        }
    }
}

// All eleven at 1x, 2x and 4x, enlarged to the same size, on a light and on
// a dark ground, for a look by eye.
TEST(Images, ContactSheet) {
    const int shown = 96, cell = shown + 8;
    const qreal ratios[] = {1.0, 2.0, 4.0};
    const QColor grounds[] = {QColor(0xEF, 0xEF, 0xEF), QColor(0x35, 0x35, 0x35)};
    QImage sheet(cell * kImageCount + 8, cell * 6 + 8, QImage::Format_RGB32);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    int row = 0;
    for (const QColor& ground : grounds) {
        for (qreal ratio : ratios) {
            for (int i = 0; i < kImageCount; ++i) {
                const QRect box(8 + i * cell, 8 + row * cell, shown, shown);
                painter.fillRect(box, ground);
                painter.drawImage(box, ImagePixmapFor(i, ratio).toImage());
            }
            ++row;
        }
    }
    painter.end();
    const QString dir = QStringLiteral(ZF_ARTIFACT_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(sheet.save(dir + QStringLiteral("/images_sheet.png")));
}

// The colour of the middle pixel of an icon drawn at 16x16.
QRgb Middle(const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixel(8, 8); }

// A desktop theme of two icons, in a folder of the test's own: the buttons of
// those meanings take the theme's icons, the others and every LED keep the
// embedded images; without a theme all are embedded.
TEST(Images, ButtonsTakeTheThemesIconOfTheirMeaning) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString theme = root.filePath(QStringLiteral("zf-test-theme"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/16x16/actions")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=zf-test-theme\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
    index.close();
    const QRgb magenta = qRgb(255, 0, 255), teal = qRgb(0, 128, 128);
    for (const auto& [name, colour] : {std::pair{"list-add", magenta}, std::pair{"application-exit", teal}}) {
        QImage icon(16, 16, QImage::Format_RGB32);
        icon.fill(colour);
        ASSERT_TRUE(icon.save(theme + QStringLiteral("/16x16/actions/") + QLatin1String(name) + ".png"));
    }
    const QStringList paths = QIcon::themeSearchPaths();
    const QString previous = QIcon::themeName();
    QIcon::setThemeSearchPaths({root.path()});
    QIcon::setThemeName(QStringLiteral("zf-test-theme"));

    EXPECT_EQ(Middle(ButtonIcon(IconAutorunAdd)), magenta);
    EXPECT_EQ(Middle(ButtonIcon(IconExit)), teal);
    for (int image : {IconAutorunRemove, IconCopy, IconHelp, IconShortcut, LedGreen, LedRed})
        EXPECT_EQ(Middle(ButtonIcon(image)), Middle(ImageIcon(image))) << image;
    {
        // the window's buttons are made with them
        StatusWindow window(SampleSettings(1), 0);
        auto* add = qobject_cast<QAbstractButton*>(window.GadgetWidget(ButtonAutorunAdd));
        auto* copy = qobject_cast<QAbstractButton*>(window.GadgetWidget(ButtonCopyCommandLine));
        ASSERT_TRUE(add && copy);
        EXPECT_EQ(Middle(add->icon()), magenta);
        EXPECT_EQ(Middle(copy->icon()), Middle(ImageIcon(IconCopy)));
    }
    QIcon::setThemeName(QString());
    QIcon::setThemeSearchPaths({});
    EXPECT_EQ(Middle(ButtonIcon(IconAutorunAdd)), Middle(ImageIcon(IconAutorunAdd)));
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(previous);
}

}  // namespace
