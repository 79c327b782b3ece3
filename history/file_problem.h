#pragma once
// What kept the history file from being read or saved, as facts: what went
// wrong, the path it concerns as it is, and the errno the system gave.
#include <QString>
#include <cstdint>

enum FileFault {
    FileFine = 0,
    FileNoPlace,           // no path for the history file at all
    FileIsFolder,          // path
    FileIsLink,            // path: never followed
    FileNotRegular,        // path: a FIFO, a socket, a device
    FileNotAFolder,        // path: a folder on the way is something else
    FileCannotCreate,      // path (a folder), error
    FileCannotRead,        // path, error
    FileCannotWriteIn,     // path (a folder), error
    FileCannotOpen,        // path, error
    FileCannotLock,        // path, error
    FileLockHeld,          // path: another run held the lock for waitMs
    FileNoFreeName,        // path: no temporary name beside it was free
    FileCannotRewind,      // path, error
    FileCannotWrite,       // path, error
    FileCannotReplace,     // path, error
};

struct FileProblem {
    FileFault fault = FileFine;
    QString path;
    int error = 0;        // errno, where the system gave one
    int32_t waitMs = 0;   // FileLockHeld: how long this run waited

    bool Failed() const { return fault != FileFine; }
};

inline FileProblem Problem(FileFault fault, const QString& path, int error = 0) {
    return FileProblem{fault, path, error, 0};
}
