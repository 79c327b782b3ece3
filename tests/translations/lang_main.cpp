// Sets the language before Qt reads it: QLocale takes it from the
// environment once, when the application starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "tests/ui/pinned_fonts.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", ZF_TEST_LANG);
    qputenv("LC_ALL", ZF_TEST_LANG);
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    const QTemporaryDir fontFolder;
    if (!fontFolder.isValid() || !PinFontsToDejaVu(fontFolder.path())) return 1;
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
