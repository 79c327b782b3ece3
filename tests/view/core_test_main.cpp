// GoogleTest main for the views without widgets: a QCoreApplication only, so
// any use of Gui or widgets fails here.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
