// Whether a run may have a screen, decided before Qt starts, for the
// environments a run meets: an X server that listens in a temporary folder
// stands for a display, and no display of this machine is asked.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>

#include "startup/display_choice.h"

namespace {

struct Case {
    const char* name;
    const char* platform;
    const char* display;  // "live": the listening test server
    const char* wayland;
    const char* waylandSocket;
    bool mayHaveScreen;
};

const Case kCases[] = {
    {"nothing set", "", "", "", "", false},
    {"a live X display", "", "live", "", "", true},
    {"a dead X display", "", ":94", "", "", false},
    {"a dead Wayland display", "", "", "wayland-94", "", false},
    {"dead Wayland, live X", "", "live", "wayland-94", "", true},
    {"a Wayland socket handed over", "", "", "", "5", true},
    {"a remote X display: Qt decides", "", "nas.invalid:0", "", "", true},
    {"offscreen asked for", "offscreen", "live", "", "", false},
    {"minimal first", "minimal;xcb", "live", "", "", false},
    {"offscreen with options", "offscreen:fontengine=freetype", "live", "", "", false},
    {"offscreen only as the fallback", "xcb;offscreen", "live", "", "", true},
    {"a missing platform, no display", "no-such-platform", "", "", "", false},
    {"a missing platform, dead display", "no-such-platform", ":94", "", "", false},
    {"a platform asked for, live display", "xcb", "live", "", "", true},
};

TEST(DisplayChoice, ScreenOnlyWhereADisplayServerListens) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray sockets = folder.path().toLocal8Bit();
    // Display 93 listens on a socket file in the folder; 94 never does.
    const QByteArray path = sockets + "/X93";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 4), 0);
    for (const Case& c : kCases) {
        DisplayEnvironment env;
        env.platform = c.platform;
        env.display = qstrcmp(c.display, "live") == 0 ? QByteArray(":93") : QByteArray(c.display);
        env.waylandDisplay = c.wayland;
        env.waylandSocket = c.waylandSocket;
        env.runtimeDir = sockets;
        EXPECT_EQ(MayHaveScreen(env, sockets), c.mayHaveScreen) << c.name;
    }
    close(server);
}

}  // namespace
