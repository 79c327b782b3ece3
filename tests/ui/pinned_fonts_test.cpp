#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

#include "tests/ui/pinned_fonts.h"

namespace {

// The window tests lay out text; they must see the same faces everywhere.
TEST(PinnedFonts, OnlyTheDejaVuCoreFacesAreKnown) {
    if (!qEnvironmentVariable("FONTCONFIG_FILE").endsWith(QLatin1StringView(kPinnedFontsFile)))
        GTEST_SKIP() << "the caller chose the fonts with FONTCONFIG_FILE";
    // Qt adds its own generic names to the faces that fontconfig lists.
    EXPECT_EQ(QFontDatabase::families().join(QStringLiteral(", ")).toStdString(),
              "DejaVu Sans, DejaVu Sans Mono, DejaVu Serif, Monospace, Sans Serif, Serif");
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));
    QFont courier(QStringLiteral("Courier New"), 9);
    courier.setStyleHint(QFont::Monospace);
    EXPECT_EQ(QFontInfo(courier).family(), QStringLiteral("DejaVu Sans Mono"));
}

}  // namespace
