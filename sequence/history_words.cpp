/*
 * Puts a history file problem into words, the fault choosing the sentence and the problem
 * supplying path, errno and waiting time. The save message wraps that same sentence, so both tell
 * one reason.
 */
#include "sequence/history_words.h"

#include <QCoreApplication>

#include <string.h>

namespace {
struct Words {
    Q_DECLARE_TR_FUNCTIONS(HistoryFile)
};

QString SystemWords(int error) { return QString::fromLocal8Bit(strerror(error)); }
}  // namespace

QString FileProblemWords(const FileProblem& p) {
    // Fetched for every fault, though only the sentences with a second placeholder for the errno
    // use it.
    const QString why = SystemWords(p.error);
    switch (p.fault) {
    case FileFine: break;
    case FileNoPlace: return Words::tr("no place for the history file");
    case FileIsFolder: return Words::tr("%1 is a folder").arg(p.path);
    case FileIsLink: return Words::tr("%1 is a symbolic link").arg(p.path);
    case FileNotRegular: return Words::tr("%1 is not a regular file").arg(p.path);
    case FileNotAFolder: return Words::tr("%1 is not a folder").arg(p.path);
    // Path and reason go in with one arg call, so a percent sign with a digit in the path is not
    // taken for a placeholder.
    case FileCannotCreate: return Words::tr("cannot create %1 (%2)").arg(p.path, why);
    case FileCannotRead: return Words::tr("%1 cannot be read (%2)").arg(p.path, why);
    case FileCannotWriteIn: return Words::tr("cannot write in %1 (%2)").arg(p.path, why);
    case FileCannotOpen: return Words::tr("cannot open %1 (%2)").arg(p.path, why);
    case FileCannotLock: return Words::tr("cannot lock %1 (%2)").arg(p.path, why);
    // Dividing by 1000.0 keeps fractions: 1500 ms reads as 1.5 s.
    case FileLockHeld: return Words::tr("another run held %1 for %2 s").arg(p.path).arg(p.waitMs / 1000.0);
    case FileNoFreeName: return Words::tr("cannot find a free temporary name beside %1").arg(p.path);
    case FileCannotRewind: return Words::tr("cannot rewind %1 (%2)").arg(p.path, why);
    case FileCannotWrite: return Words::tr("cannot write %1 (%2)").arg(p.path, why);
    case FileCannotReplace: return Words::tr("cannot replace %1 (%2)").arg(p.path, why);
    }
    return QString();
}

QString NotSavedWords(const FileProblem& problem) {
    // Without this test, FileFine would give the prefix with no reason after it.
    if (!problem.Failed()) return QString();
    return Words::tr("not saved: %1").arg(FileProblemWords(problem));
}
