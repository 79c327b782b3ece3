#pragma once
// Whether the running program is an installed copy (in a system or configured
// bin folder) or a portable one (a build tree, a copy in a home folder). An
// installed copy keeps its history in the XDG state folder and names its icon
// by theme name; a portable copy keeps both beside itself.
#include <QString>
#include <QStringList>

// The bin folders that count as installed: the configured install prefix's
// bindir, /usr/bin, /usr/local/bin and /bin.
QStringList InstalledBinFolders();

// True when the folder of `programPath` is one of `binFolders` (compared as
// clean absolute paths; a relative or empty path is never installed).
bool IsInstalledIn(const QString& programPath, const QStringList& binFolders);

// IsInstalledIn with InstalledBinFolders().
bool IsInstalledCopy(const QString& programPath);

// The Icon= value of the entries a copy at `programPath` writes: the theme
// name "zorbelfink" for an installed copy, else the icon file beside it.
QString DesktopIconValue(const QString& programPath);

// Where the window module (zorbelfink-window.so) of a copy at `programPath`
// is: for an installed copy the program's library folder, reached from its bin
// folder (<bin>/../lib/<multiarch>/zorbelfink/), else beside the program, or
// in that library folder when there is none beside it (a copy installed with
// another prefix). Only
// the program's own location counts: never the environment or the current
// folder, since a program with CAP_NET_RAW would run what they name; a
// relative or empty `programPath` gives "".
QString WindowModulePath(const QString& programPath);

// The desktop file id of the installed application menu entry, without ".desktop".
QString DesktopFileId();
