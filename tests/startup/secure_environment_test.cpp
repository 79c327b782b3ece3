// A program with file capabilities that a user starts: Qt's plugin folders
// and plugin names from the environment go, Qt's own platforms and styles stay.
#include "startup/secure_environment.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

// Entries are split at ';' and judged by the whole name before any ':', so "xcbx" does not pass as
// xcb, and "xcb;mine:with=options;minimal" loses its middle entry with its options and becomes
// "xcb;minimal".
TEST(SecureEnvironment, OnlyQtsOwnPlatformsStayInTheirOrder) {
    struct Case {
        const char* value;
        const char* kept;
    };
    const Case cases[] = {
        {"xcb", "xcb"},
        {"wayland;xcb;offscreen", "wayland;xcb;offscreen"},
        {"offscreen:fontconfig", "offscreen:fontconfig"},  // options stay with their platform
        {"mine", ""},
        {"mine;xcb", "xcb"},
        {"xcb;mine:with=options;minimal", "xcb;minimal"},
        {"xcbx", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BuiltInPlatforms(c.value), c.kept);
    }
}

TEST(SecureEnvironment, PluginFoldersAndNamesGo) {
    const char* gone[] = {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME",
                          "QT_QPA_GENERIC_PLUGINS", "QT_IM_MODULE"};
    // Set once, before the rounds: the first call removes them and the later rounds find them
    // still absent.
    for (const char* name : gone) setenv(name, "/home/someone/plugins", 1);
    struct Case {
        const char* platform;  // nullptr: unset
        const char* style;
        const char* platformAfter;
        const char* styleAfter;
    };
    // A variable with nothing left to keep is removed, not set to "": "mine" ends as unset. One
    // that was unset from the start stays so.
    const Case cases[] = {
        {"mine", "mystyle", nullptr, nullptr},
        {"mine;offscreen", "Fusion", "offscreen", "Fusion"},
        {nullptr, "windows", nullptr, "windows"},
    };
    // Building a std::string from a null pointer is undefined, and the word keeps unset apart from
    // empty.
    auto value = [](const char* name) {
        const char* v = getenv(name);
        return v == nullptr ? std::string("(unset)") : std::string(v);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform == nullptr ? "(unset)" : c.platform);
        // Each round sets both variables anew, since the round before may have changed or removed
        // them.
        if (c.platform != nullptr) setenv("QT_QPA_PLATFORM", c.platform, 1);
        else unsetenv("QT_QPA_PLATFORM");
        setenv("QT_STYLE_OVERRIDE", c.style, 1);
        // true applies the limits as for a secure start; the call without an argument further down
        // leaves the decision to the function.
        LimitQtEnvironment(true);
        EXPECT_EQ(value("QT_QPA_PLATFORM"), c.platformAfter == nullptr ? "(unset)" : c.platformAfter);
        EXPECT_EQ(value("QT_STYLE_OVERRIDE"), c.styleAfter == nullptr ? "(unset)" : c.styleAfter);
        for (const char* name : gone) EXPECT_EQ(getenv(name), nullptr) << name;
    }
    // Not started securely (as this test is): nothing changes.
    setenv("QT_PLUGIN_PATH", "/home/someone/plugins", 1);
    LimitQtEnvironment();
    EXPECT_EQ(value("QT_PLUGIN_PATH"), "/home/someone/plugins");
    // The environment belongs to the whole process, so leftovers would reach later tests.
    unsetenv("QT_PLUGIN_PATH");
    unsetenv("QT_STYLE_OVERRIDE");
    unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
