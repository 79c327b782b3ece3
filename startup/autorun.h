#pragma once
// The autorun entry: an XDG autostart desktop entry that starts the program
// at logon with a stored command line. The entry's data ('"' program path '"'
// space command line) is kept verbatim in its own key, so the read-back rule
// of the intake works on exactly that text; Exec= is derived from it.
#include <QString>

// $XDG_CONFIG_HOME/autostart/zorbelfink.desktop (default ~/.config).
QString AutorunEntryPath();

// The data form: a double quote, the program path, a double quote, one space,
// then the command line.
QString AutorunData(const QString& programPath, const QString& commandLine);

// 0 and the entry's data when the entry exists; non-zero otherwise, with
// `data` left as it was. A file without the data key counts as no entry.
int ReadAutorunEntry(QString* data);
int ReadAutorunEntryAt(const QString& file, QString* data);

// Writes (or replaces) the entry for `commandLine`, creating the folder.
// 0 on success, -1 when it cannot be written, -2 when the text holds
// characters a desktop entry cannot carry (the old entry is kept then).
int StoreAutorunEntry(const QString& commandLine);
int StoreAutorunEntryAt(const QString& file, const QString& programPath, const QString& commandLine);

// Deletes the entry. 0 on success, else the errno of the failed unlink
// (ENOENT when there is no entry; nothing else happens then).
int RemoveAutorunEntry();
int RemoveAutorunEntryAt(const QString& file);
