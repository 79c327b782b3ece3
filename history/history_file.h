#pragma once
// The history file: one line per server with its wake-up statistics, kept
// beside the program (or in the XDG state folder) while the history is on.
#include <QString>
#include <QVector>
#include <cstdint>
#include <ctime>

#include "common/number_text.h"
#include "common/settings.h"
#include "history/file_problem.h"

// One line of the file. The averages stand here as overall, cold, warm; in the
// file they are written warm, overall, cold.
struct HistoryRecord {
    QString dateStamp;
    QString serverName;
    QString serverAddress;
    QString macAddress;
    int32_t wakeCount = 0;
    int32_t overallAverageMs = 0;
    int32_t coldAverageMs = 0;
    int32_t warmAverageMs = 0;
    QString comment;

    bool operator==(const HistoryRecord&) const = default;
};

// One finished wake-up of a server. A save counts it into that server's line
// as the file holds it then, so that runs that end together each add theirs.
struct WakeUp {
    QString dateStamp;  // when the run started
    QString serverName;  // "": the name the line has
    QString serverAddress;
    QString macAddress;
    int32_t wakeTimeMs = 0;
};

// What one wake-up made of its server's line: the new line, marked as the
// latest, and the wake-up's class.
struct CountedWake {
    HistoryRecord record;
    QString bootClass;
};

// Records a save puts in as they are (the server's line replaced, whatever it
// held), in slots 1..recordCount of `records`; slot 0 stays empty. A run adds
// none: its wake-up goes to SaveWakeUp. The other servers' lines are not held
// here: a save reads them afresh from the file, under the lock.
struct HistoryStore {
    QVector<HistoryRecord> records = QVector<HistoryRecord>(1);
    int32_t recordCount = 0;
    // How long a save waits for another run to finish its own.
    int32_t lockWaitMs = 3000;
    // Off for a run that starts the file afresh: its save writes the store's
    // records alone and drops every other line the file held.
    bool keepOtherLines = true;
};

constexpr const char* kHistoryFileName = "zorbelfink.his";
// A temporary file this old was left by a run that crashed before its rename.
constexpr int32_t kStaleTemporaryS = 60;

// Beside the program when it is not an installed copy and its folder is
// writable, else $XDG_STATE_HOME/zorbelfink/zorbelfink.his (default ~/.local/state).
QString HistoryFilePathFor(const QString& programPath, bool installedCopy);

// HistoryFilePathFor with IsInstalledCopy(programPath).
QString HistoryFilePath(const QString& programPath);

// 1 when `path` is not empty and names something that exists and is not a folder.
int FileExists(const QString& path);

// Reads the file line by line: the line whose trimmed third field equals
// `serverAddress` (the last such line) sets `stats` and `serverName`; the other
// lines are only passed over. `store` is emptied. Nothing is changed when the
// file does not exist, cannot be read to its end, is a symbolic link or is not
// a regular file.
void LoadHistory(const QString& path, const QString& serverAddress, WakeStats& stats,
                 QString& serverName, HistoryStore& store);

// Sorts the store's records by server address (UTF-16 code units) and merges
// them into the file as it is now: under the lock "<path>.lock", the file is
// read again line by line, every line of a server in the store is dropped, the
// others are kept as they are (a line carrying the latest-run marker is written
// anew without it), and the store's records go in at their sorted places. A
// file sorted by address, as this function writes it, is merged in one pass; a
// hand-made unsorted one comes out sorted, lines of equal address in their old
// order. The result replaces the file atomically (a temporary file in the same
// folder, then a rename); stale temporary files are removed first. Creates the
// folder when missing. Gives 1 when the new file is in place; on 0 the old
// file is unchanged, and `problem`, when given, says what went wrong (FileFine
// on 1).
int SaveHistory(const QString& path, HistoryStore& store, FileProblem* problem = nullptr);

// SaveHistory with `wake` counted in. Under the lock, the server's line as the
// file holds it then (the last one, as LoadHistory takes it; none when the
// store keeps no other lines, or the file has none: then the defaults of
// WakeStats) gives the statistics that CountWakeUp updates, and the line it
// makes replaces every line of that server. `counted` gets that line and the
// class once the file has been read (its class stays "" when the save failed
// before); the line is in the file only when this gives 1.
int SaveWakeUp(const QString& path, HistoryStore& store, const WakeUp& wake, CountedWake& counted,
               FileProblem* problem = nullptr);

// Appends `record` as slot recordCount + 1, growing the table as needed.
void AddHistoryRecord(HistoryStore& store, const HistoryRecord& record);

// "dd-mm-yyyy hh:ii:ss" with every "-" replaced by `separator`.
QString FormatDateStamp(const struct tm& date, const QString& separator);

// The run's stamp: the local date and time now, with the separator "/".
QString NowDateStamp();

// Removes fromEnd characters at the end, then fromStart at the start, when
// together they are fewer than the text's length; otherwise gives "".
QString StripEnds(const QString& text, int32_t fromStart, int32_t fromEnd);
