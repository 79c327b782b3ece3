#pragma once
// Whether a run may have a screen, decided before any QApplication exists: a
// run that cannot have one starts on a QCoreApplication and loads no platform
// plugin, so it also works where QT_QPA_PLATFORM names one that is missing.
#include <QByteArray>

struct DisplayEnvironment {
    QByteArray platform;        // QT_QPA_PLATFORM
    QByteArray display;         // DISPLAY
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray waylandSocket;   // WAYLAND_SOCKET, a descriptor handed over
    QByteArray runtimeDir;      // XDG_RUNTIME_DIR
    static DisplayEnvironment OfThisProcess();
};

// False when the run has no screen: QT_QPA_PLATFORM asks for offscreen or
// minimal first, or no display server listens where DISPLAY and
// WAYLAND_DISPLAY point (neither set: none; a platform that QT_QPA_PLATFORM
// names is then never loaded). True where one may: Qt then starts as before
// and still falls back to offscreen should the display not open.
bool MayHaveScreen(const DisplayEnvironment& env,
                   const QByteArray& xSocketFolder = QByteArrayLiteral("/tmp/.X11-unix"));
