// GoogleTest main for tests that need a QApplication. Test discovery runs the
// binary at build time without the test environment, so the offscreen
// platform is chosen here unless the caller picked one, and the fonts are
// pinned here for the same reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QTemporaryDir>

#include "tests/ui/pinned_fonts.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef ZF_TEST_SCALE_FACTOR
    // A binary whose tests are about a scaled screen makes its own.
    qputenv("QT_SCALE_FACTOR", ZF_TEST_SCALE_FACTOR);
#endif
    const QTemporaryDir fontFolder;
    if (!fontFolder.isValid() || !PinFontsToDejaVu(fontFolder.path())) return 1;
    QApplication app(argc, argv);
    // The machine's icon themes would decide the buttons' pictures; the tests
    // about themes bring their own.
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
