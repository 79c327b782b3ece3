/*
 * Checks how a failure on the history file is put into words. Problem() packs a fault, a path and
 * an errno into a FileProblem, FileProblemWords() makes the sentence, and NotSavedWords() puts
 * "not saved: " before that same sentence. A lock held by another run is tested apart, as its
 * sentence needs a waiting time as well.
 */
#include "sequence/history_words.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>

#include "tests/support/qstring_print.h"

namespace {

// Every fault in its sentence: the path as it is, the errno in the system's words.
TEST(HistoryWords, WordEveryFault) {
    const QString path = QStringLiteral("/home/u/.local/state/zorbelfink/zorbelfink.his");
    // Asked of the system at run time, since strerror's text depends on the C library and the
    // locale.
    const QString denied = QString::fromLocal8Bit(strerror(EACCES));
    struct Case {
        FileFault fault;
        int error;
        QString words;
    };
    // Rows with error 0 expect no bracketed reason. FileNoPlace leaves the path out although one
    // is passed, and FileFine gives an empty string.
    const Case cases[] = {
        {FileFine, 0, QString()},
        {FileNoPlace, 0, "no place for the history file"},
        {FileIsFolder, 0, path + " is a folder"},
        {FileIsLink, 0, path + " is a symbolic link"},
        {FileNotRegular, 0, path + " is not a regular file"},
        {FileNotAFolder, 0, path + " is not a folder"},
        {FileCannotCreate, EACCES, "cannot create " + path + " (" + denied + ")"},
        {FileCannotRead, EACCES, path + " cannot be read (" + denied + ")"},
        {FileCannotWriteIn, EACCES, "cannot write in " + path + " (" + denied + ")"},
        {FileCannotOpen, EACCES, "cannot open " + path + " (" + denied + ")"},
        {FileCannotLock, EACCES, "cannot lock " + path + " (" + denied + ")"},
        {FileNoFreeName, 0, "cannot find a free temporary name beside " + path},
        {FileCannotRewind, EACCES, "cannot rewind " + path + " (" + denied + ")"},
        {FileCannotWrite, EACCES, "cannot write " + path + " (" + denied + ")"},
        {FileCannotReplace, EACCES, "cannot replace " + path + " (" + denied + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const FileProblem problem = Problem(c.fault, path, c.error);
        EXPECT_EQ(FileProblemWords(problem), c.words);
        // With no fault the result must be empty, not a bare "not saved: " prefix.
        EXPECT_EQ(NotSavedWords(problem), c.words.isEmpty() ? QString() : "not saved: " + c.words);
    }
}

TEST(HistoryWords, LockHeldSaysHowLongInSeconds) {
    FileProblem held = Problem(FileLockHeld, QStringLiteral("/x/zorbelfink.his.lock"));
    // std::pair turns each literal into a const char*, so the three entries have one type and can
    // form the list. The wait is in milliseconds: 50 must come out as 0.05.
    for (const auto& [waitMs, seconds] : {std::pair{3000, "3"}, std::pair{50, "0.05"}, std::pair{1500, "1.5"}}) {
        held.waitMs = waitMs;
        EXPECT_EQ(FileProblemWords(held), QStringLiteral("another run held /x/zorbelfink.his.lock for %1 s").arg(seconds));
    }
}

}  // namespace
