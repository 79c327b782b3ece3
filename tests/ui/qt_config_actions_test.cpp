/*
 * Checks that QtConfigActions puts text on the application clipboard unchanged and hands its other
 * calls to the function pointers in ConfigHooks. The hooks here are plain functions, so they
 * report through the shared gStored and gCalls, and the counting test sets gCalls to 0 first. With
 * no hooks set, the same calls must still return, with a nonzero status.
 */
#include "ui/qt_config_actions.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace {

QString gStored;
int gCalls = 0;
int Store(const QString& line) { gStored = line; ++gCalls; return 0; }
int Remove() { ++gCalls; return 0; }
int Shortcut(const QString& server, const QString& line) { gStored = server + "|" + line; ++gCalls; return 0; }

TEST(QtConfigActions, CopiesToTheClipboard) {
    QtConfigActions actions(ConfigHooks{});
    actions.CopyToClipboard(QStringLiteral("zorbelfink retry 1200 "));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("zorbelfink retry 1200 "));
}

TEST(QtConfigActions, PassesCallsToTheHooks) {
    QtConfigActions actions(ConfigHooks{&Store, &Remove, &Shortcut});
    gCalls = 0;
    EXPECT_EQ(actions.StoreAutorun(QStringLiteral("retry 1200 ")), 0);
    EXPECT_EQ(gStored, QStringLiteral("retry 1200 "));
    EXPECT_EQ(actions.RemoveAutorun(), 0);
    EXPECT_EQ(actions.CreateShortcut(QStringLiteral("192.168.0.6"), QStringLiteral(" ")), 0);
    EXPECT_EQ(gStored, QStringLiteral("192.168.0.6| "));
    EXPECT_EQ(gCalls, 3);
}

TEST(QtConfigActions, MissingHooksFailQuietly) {
    QtConfigActions actions(ConfigHooks{});
    EXPECT_NE(actions.StoreAutorun(QStringLiteral(" ")), 0);
    EXPECT_NE(actions.RemoveAutorun(), 0);
    EXPECT_NE(actions.CreateShortcut(QStringLiteral("192.168.0.6"), QStringLiteral(" ")), 0);
}

}  // namespace
