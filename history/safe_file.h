#pragma once
// The file-system side of rewriting the history file: it is never written
// through a link or into something that is not a regular file, runs that end
// together take turns on a lock file, and the new content goes to a temporary
// file that replaces the old one by a rename. Each function that can fail
// gives what went wrong as a FileProblem (FileFine when all went well).
#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <cstdint>

#include "history/file_problem.h"

// Creates `folder` and its missing parents, private to the user.
FileProblem MakeFolder(const QString& folder);

// Opens `path` for reading without following a symbolic link and without
// waiting on a FIFO. Gives the descriptor of a regular file in `fd`; -1 with
// no problem when nothing of that name exists; -1 with the problem otherwise.
FileProblem OpenRegularFile(const QString& path, int& fd);

// Takes the exclusive lock on `lockPath` (created when missing), trying again
// until `waitMs` have passed. On success `fd` holds it until ReleaseLock.
FileProblem TakeLock(const QString& lockPath, int32_t waitMs, int& fd);
void ReleaseLock(int fd);

// Temporary files of `path` ("<name>.~zf-partial~XXXXXX") that a crash left
// behind: ours (same owner, the infix), regular files with one name, older
// than `ageS` seconds. Gives how many went.
int RemoveStaleTemporaries(const QString& path, int32_t ageS);

// A new, empty temporary file beside `path`, named like those above.
FileProblem CreateTemporary(const QString& path, QString& tempPath, int& fd);

// Buffered UTF-8 output to a descriptor; the first error stops all writing.
struct FileWriter {
    int fd = -1;
    QByteArray buffer;
    QStringEncoder encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    int error = 0;  // errno of the first failed write
};

FileWriter StartFileWriter(int fd);
void WriteText(FileWriter& writer, QStringView text);
// Writes out what is buffered; 1 when everything written so far reached the file.
int FlushWriter(FileWriter& writer);
