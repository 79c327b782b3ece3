#pragma once
// Which Qt platform the program asks for, chosen before the QApplication
// exists: Qt aborts inside its constructor when no platform of its list can
// start. A Wayland display without Qt's Wayland plugin is told plainly, with
// the fix, instead of passing for "no display".
#include <QByteArray>
#include <QString>
#include <QStringList>

struct PlatformEnvironment {
    QString qpaPlatform;     // QT_QPA_PLATFORM: a caller's choice is kept
    QString x11Display;      // DISPLAY
    QString waylandDisplay;  // WAYLAND_DISPLAY
    bool waylandPluginFound = false;
};

struct PlatformChoice {
    QByteArray platforms;  // for QT_QPA_PLATFORM; empty: leave it as it is
    QString missingPlugin;  // a Wayland display without the plugin: what to do
};

PlatformChoice ChoosePlatformFor(const PlatformEnvironment& environment);

// The line to tell once Qt has started on `platformName` ("" when all is well).
QString MissingPluginNote(const PlatformChoice& choice, const QString& platformName);

// The folders Qt looks in for platform plugins: QT_QPA_PLATFORM_PLUGIN_PATH,
// each QT_PLUGIN_PATH entry, Qt's own plugin folder and the program's folder,
// each with "platforms" where Qt adds it.
QStringList PlatformPluginFolders();
// Whether one of `folders` holds a Wayland platform plugin (libqwayland*.so).
bool HasWaylandPlugin(const QStringList& folders);

// The environment as this process sees it.
PlatformEnvironment ReadPlatformEnvironment();

// Chooses, sets QT_QPA_PLATFORM and gives the choice.
PlatformChoice ChoosePlatform();
