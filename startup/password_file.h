#pragma once
// `password @FILE`: the SecureOn password read from a file of the user's, so
// that it stands neither in the command line (/proc/PID/cmdline, the shell's
// history, desktop entries) nor anywhere another user can read it.
#include <QString>

#include "common/settings.h"

// The file holds the password as the command line would: six or four hex
// pairs written like a MAC ("01:02:03:04:05:06"), with at most one line end
// after it. It must be a regular file that only its owner may read or write
// (mode 0600, 0400 or stricter); anything looser is refused, since the
// password is already known to whoever else could read it. Gives "" with the
// text in `text`, or the reason the file cannot serve.
QString ReadPasswordFile(const QString& path, QString* text);

// For a `password` that names a file ("@" and its path), reads it into
// settings.wakePasswordRead, or puts the reason into wakePasswordProblem.
void TakePasswordFile(Settings& settings);
