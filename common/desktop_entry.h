#pragma once
// Desktop entry files (the freedesktop.org desktop entry standard): the quoting
// of Exec arguments, the string escapes, and atomic writing. Typed text ends
// up in these files, so every value goes through the quoting below and no
// text can change what a launcher runs.
#include <QList>
#include <QString>
#include <QStringList>

struct DesktopKey {
    QString name;
    QString value;  // plain text; escaped on writing
};

// The key, and beside it the key for the user's language ("Comment[de]")
// when the text has a translation there; the plain key stays English, so the
// entry reads the same to every other user of the desktop.
QList<DesktopKey> LocalisedKeys(const QString& name, const QString& english, const QString& translated);

// The string-type escapes: "\" as "\\", newline, tab and carriage return as
// "\n", "\t", "\r", and spaces at either end as "\s" (readers strip them).
QString EscapeDesktopString(const QString& text);

// Undoes EscapeDesktopString; an unknown escape is kept as it stands.
QString UnescapeDesktopString(const QString& raw);

// One Exec argument: quoted whole in double quotes when it is empty or holds
// a reserved character, with "\" before each '"', '`', '$' and '\' inside;
// every "%" doubled. The string escapes are not applied here.
QString QuoteExecArgument(const QString& arg);

// The Exec value for `program` and `args` (before the string escapes). A
// program path with "%" in it is run through /bin/sh, since launchers look
// for the program by the first word as written.
QString ExecValue(const QString& program, const QStringList& args);

// True when a desktop entry can hold `text`: valid UTF-16 and no control
// characters besides tab, newline and carriage return.
bool FitsDesktopEntry(const QString& text);

// Writes a "[Desktop Entry]" group with `keys` to `path` atomically (temporary
// file, then rename), creating the folder. Mode 0755 with executable = 1,
// else 0644; with secret = 1 (it holds a password) the owner's part only,
// 0700 or 0600, set before the first byte is written. 0 on success, -1 when
// the folder or file cannot be written, -2 when a value cannot be held by a
// desktop entry (nothing written then).
int WriteDesktopFile(const QString& path, const QList<DesktopKey>& keys, int executable, int secret);

// The unescaped value of `key` in the "[Desktop Entry]" group of `path`.
// 0 when found, -1 when the file cannot be read, -2 when the key is absent.
// Only reads; the file is never changed.
int ReadDesktopKey(const QString& path, const QString& key, QString* value);
