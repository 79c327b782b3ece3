/*
 * Settles from five environment variables whether a display is worth trying. The cheap text checks
 * come first, and a socket is asked only when they leave the matter open.
 */
#include "startup/display_choice.h"

#include <QList>
#include <QtGlobal>

#include "probes/display_socket.h"

DisplayEnvironment DisplayEnvironment::OfThisProcess() {
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
            qgetenv("WAYLAND_SOCKET"), qgetenv("XDG_RUNTIME_DIR")};
}

bool MayHaveScreen(const DisplayEnvironment& env, const QByteArray& xSocketFolder) {
    // "offscreen;xcb" starts on offscreen; "name:options" passes options.
    QByteArray first = env.platform.split(';').constFirst().trimmed();
    if (const qsizetype colon = first.indexOf(':'); colon >= 0) first.truncate(colon);
    if (first == "offscreen" || first == "minimal") return false;
    if (!env.waylandSocket.isEmpty()) return true;
    // Only Silent rules a server out; any other answer leaves the decision to Qt.
    if (!env.waylandDisplay.isEmpty() &&
        WaylandAnswer(env.waylandDisplay, env.runtimeDir) != DisplayAnswer::Silent)
        return true;
    // Reached when Wayland is unset or silent.
    return !env.display.isEmpty() && XServerAnswer(env.display, xSocketFolder) != DisplayAnswer::Silent;
}
