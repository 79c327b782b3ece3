// The platform asked of Qt, and the word for a Wayland display that Qt
// cannot use; which of Qt's own messages are kept quiet.
#include "startup/platform_choice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "startup/qt_messages.h"
#include "tests/support/qstring_print.h"

namespace {

// One row: four inputs copied into a PlatformEnvironment, then the platform list expected and
// whether the user is told of a missing plugin.
struct ChoiceCase {
    const char* qpa;
    const char* display;
    const char* wayland;
    bool plugin;
    const char* platforms;  // "" : left as the caller set it
    bool toldMissing;
};

// The list is built in the order wayland, xcb, offscreen: wayland needs both a display and its
// plugin, xcb needs an X display, and offscreen closes each list. A platform the caller named wins
// over all of it, so the xcb row expects no list and no note although the plugin is missing.
const ChoiceCase kChoices[] = {
    {"", "", "", false, "offscreen", false},
    {"", ":0", "", false, "xcb;offscreen", false},
    {"", "", "wayland-0", true, "wayland;xcb;offscreen", false},
    {"", ":0", "wayland-0", true, "wayland;xcb;offscreen", false},
    // The plugin missing: X when there is one, and the user learns why.
    {"", ":0", "wayland-0", false, "xcb;offscreen", true},
    {"", "", "wayland-0", false, "offscreen", true},
    {"xcb", "", "wayland-0", false, "", false},
};

TEST(PlatformChoice, FollowsTheDisplaysAndThePlugin) {
    for (const ChoiceCase& c : kChoices) {
        PlatformEnvironment env;
        env.qpaPlatform = QString::fromLatin1(c.qpa);
        env.x11Display = QString::fromLatin1(c.display);
        env.waylandDisplay = QString::fromLatin1(c.wayland);
        env.waylandPluginFound = c.plugin;
        const PlatformChoice choice = ChoosePlatformFor(env);
        SCOPED_TRACE(testing::Message() << c.display << " / " << c.wayland << " / plugin " << c.plugin);
        // QByteArray compares a null and an empty array as equal, so either counts as "left as
        // set".
        EXPECT_EQ(choice.platforms, QByteArray(c.platforms));
        EXPECT_EQ(!choice.missingPlugin.isEmpty(), c.toldMissing);
        // The checks below read the note's text, which exists only in rows with a Wayland display
        // and no plugin.
        if (!c.toldMissing) continue;
        EXPECT_TRUE(choice.missingPlugin.contains("WAYLAND_DISPLAY is set (wayland-0)"));
        EXPECT_TRUE(choice.missingPlugin.contains("Wayland platform plugin (libqwayland)"));
        EXPECT_TRUE(choice.missingPlugin.endsWith("install the package qt6-wayland"));
        // Only a window that really is on X says so.
        EXPECT_TRUE(MissingPluginNote(choice, "xcb").endsWith("; meanwhile the window uses X"));
        EXPECT_EQ(MissingPluginNote(choice, "offscreen"), choice.missingPlugin);
    }
    // Without a missing plugin there is no note, not even when the window is on X.
    EXPECT_EQ(MissingPluginNote(PlatformChoice{}, "xcb"), "");
}

// The files made here are empty: a name in a folder is enough to count as a plugin, and nothing is
// loaded.
TEST(PlatformChoice, FindsTheWaylandPluginByItsFileName) {
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString without = top.filePath("without"), with = top.filePath("with");
    ASSERT_TRUE(QDir().mkpath(without) && QDir().mkpath(with));
    for (const QString& name : {QStringLiteral("libqxcb.so"), QStringLiteral("libqoffscreen.so")}) {
        QFile f(without + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The name continues after "libqwayland", so a match on the whole name "libqwayland.so" would
    // miss it. Opening for writing creates the file.
    QFile plugin(with + "/libqwayland-generic.so");
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    // A folder that does not exist counts as one without the plugin.
    EXPECT_FALSE(HasWaylandPlugin({without, top.filePath("missing")}));
    // The plugin is in the second folder, so the search must not end at the first.
    EXPECT_TRUE(HasWaylandPlugin({without, with}));
    // Qt looks in its own plugin folder; the program does too.
    const QStringList folders = PlatformPluginFolders();
    EXPECT_FALSE(folders.isEmpty());
    for (const QString& folder : folders) EXPECT_TRUE(folder.endsWith("platforms")) << qPrintable(folder);
}

// Category and text must both fit: the requestActivate() message is quiet under qt.qpa.wayland but
// not under "default", and another message from qt.qpa.wayland or QStandardPaths still gets
// through.
TEST(QtMessages, OnlyKnownHarmlessOnesAreQuiet) {
    EXPECT_TRUE(HarmlessQtMessage(nullptr, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-me'"));
    EXPECT_TRUE(HarmlessQtMessage("qt.qpa.wayland", "Wayland does not support QWindow::requestActivate()"));
    EXPECT_FALSE(HarmlessQtMessage("qt.qpa.xcb", "QXcbConnection: XCB error: 3 (BadWindow)"));
    EXPECT_FALSE(HarmlessQtMessage("qt.qpa.wayland", "Creating a fake screen in order for Qt not to crash"));
    EXPECT_FALSE(HarmlessQtMessage(nullptr, "QStandardPaths: wrong permissions on runtime directory /run/user/1000"));
    EXPECT_FALSE(HarmlessQtMessage("default", "Wayland does not support QWindow::requestActivate()"));
}

}  // namespace
