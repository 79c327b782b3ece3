#pragma once
// Whether a display server listens where DISPLAY or WAYLAND_DISPLAY point. A
// connect to its socket, nothing sent, so the question costs microseconds and
// can be asked before Qt starts: a run that finds no server needs no platform
// plugin at all.
#include <QByteArray>

enum class DisplayAnswer {
    Listens,  // a server took the connection
    Silent,   // nothing listens there, or the name cannot be one
    Unknown,  // not asked (a remote host): let Qt find out
};

// DISPLAY as "[unix]:<number>[.<screen>]": the abstract socket and the file
// "<socketFolder>/X<number>", then TCP port 6000 + number on loopback, where a
// local X client would look too. A host name or a protocol gives Unknown.
DisplayAnswer XServerAnswer(const QByteArray& display,
                            const QByteArray& socketFolder = QByteArrayLiteral("/tmp/.X11-unix"));

// WAYLAND_DISPLAY: a socket name in `runtimeDir` (XDG_RUNTIME_DIR), or an
// absolute path.
DisplayAnswer WaylandAnswer(const QByteArray& display, const QByteArray& runtimeDir);
