// The embedded images: all there, 16x16, in their colour depth and colours.
#include "ui/images.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "sequence/gadgets.h"

namespace {

struct ImageCase {
    int image;
    const char* path;
    QImage::Format format;  // what the file's colour depth loads as
    QRgb centre;            // pixel (9, 8); 0 to skip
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
            EXPECT_EQ(file.pixel(9, 8), c.centre);
            EXPECT_EQ(file.pixel(8, 0), qRgb(0, 0, 0));
            EXPECT_EQ(qAlpha(file.pixel(0, 0)), 0);
        }
    }
    EXPECT_TRUE(ImagePixmap(-1).isNull());
    EXPECT_TRUE(ImagePixmap(kImageCount).isNull());
    EXPECT_FALSE(ProgramIcon().isNull());
}

TEST(Images, GreyedFlagHasNoColour) {
    const QImage flag = ImagePixmap(IconAutorunRemove).toImage();
    int coloured = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb p = flag.pixel(x, y);
            if (qAlpha(p) > 0 && (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))) ++coloured;
        }
    }
    EXPECT_EQ(coloured, 0);
}

// All eleven, eight times enlarged on a grey ground, for a look by eye.
TEST(Images, ContactSheet) {
    const int scale = 8, cell = 16 * scale + 8;
    QImage sheet(cell * kImageCount + 8, cell + 8, QImage::Format_RGB32);
    sheet.fill(QColor(0xD4, 0xD0, 0xC8));
    QPainter painter(&sheet);
    for (int i = 0; i < kImageCount; ++i) {
        const QImage image = ImagePixmap(i).toImage();
        painter.drawImage(QRect(8 + i * cell, 8, 16 * scale, 16 * scale), image);
    }
    painter.end();
    const QString dir = QStringLiteral(ZF_ARTIFACT_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(sheet.save(dir + QStringLiteral("/images_sheet.png")));
}

}  // namespace
