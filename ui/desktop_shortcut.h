#pragma once
// The desktop launcher: "zorbelfink <server>.desktop" in the XDG desktop
// folder, starting the program with a composed command line.
#include <QString>

// The desktop folder: XDG_DESKTOP_DIR from $XDG_CONFIG_HOME/user-dirs.dirs
// with $HOME expanded, else ~/Desktop. No trailing "/".
QString DesktopFolderPath();

// XDG_DESKTOP_DIR as set in the text of a user-dirs.dirs file (the last
// assignment wins), with "$HOME" replaced by `home`; "" when it is not set
// to an absolute or $HOME-relative path.
QString DesktopFolderFromUserDirs(const QString& userDirsText, const QString& home);

// "zorbelfink " + serverAddress + ".desktop", or "" when the address could
// name anything but a plain file in the desktop folder (empty, "/", "..",
// control characters).
QString LauncherFileName(const QString& serverAddress);

// Writes (or atomically replaces) the launcher. 0 on success, -1 when it
// cannot be written, -2 when the text cannot be held by a desktop entry,
// -3 when the server address cannot name a launcher file.
int CreateDesktopShortcut(const QString& serverAddress, const QString& commandLine);
int CreateDesktopShortcutAt(const QString& desktopFolder, const QString& programPath,
                            const QString& serverAddress, const QString& commandLine);
