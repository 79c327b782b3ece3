#pragma once
// The history file: one line per server with its wake-up statistics, kept
// beside the program (or in the XDG state folder) while the history is on.
#include <QString>
#include <QVector>
#include <cstdint>
#include <ctime>

#include "common/number_text.h"
#include "common/settings.h"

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

// The other servers' lines, plus the current server's new record once a run has
// been classified. Records sit in slots 1..recordCount of `records`; slot 0
// stays empty. The table grows as needed, so no line of another server is ever
// dropped.
struct HistoryStore {
    QVector<HistoryRecord> records = QVector<HistoryRecord>(1);
    int32_t recordCount = 0;
    // 1 when a file of that name exists but could not be read in full: saving
    // would replace lines we never saw, so SaveHistory leaves it alone.
    int32_t keepOldFile = 0;
};

constexpr const char* kHistoryFileName = "zorbelfink.his";
// Beyond these a file is not history any more; it is left untouched, never parsed.
constexpr qint64 kHistoryMaxBytes = 16 * 1024 * 1024;
constexpr int32_t kHistoryMaxLines = 100000;

// Beside the program when it is not an installed copy and its folder is
// writable, else $XDG_STATE_HOME/zorbelfink/zorbelfink.his (default ~/.local/state).
QString HistoryFilePathFor(const QString& programPath, bool installedCopy);

// HistoryFilePathFor with IsInstalledCopy(programPath).
QString HistoryFilePath(const QString& programPath);

// 1 when `path` is not empty and names something that exists and is not a folder.
int FileExists(const QString& path);

// Reads the file: the line whose trimmed third field equals `serverAddress`
// (the last such line) sets `stats` and `serverName`; every other line goes to
// `store`, which is emptied first. A file that does not exist leaves everything
// as it was; one that cannot be read in full sets store.keepOldFile.
void LoadHistory(const QString& path, const QString& serverAddress, WakeStats& stats,
                 QString& serverName, HistoryStore& store);

// Sorts the records by server address (UTF-16 code units) and replaces the file
// atomically: a temporary file in the same folder, then a rename. Creates the
// folder when missing. Gives 1 when the new file is in place; on 0 the old file
// is unchanged.
int SaveHistory(const QString& path, HistoryStore& store);

// Appends `record` as slot recordCount + 1, growing the table as needed.
void AddHistoryRecord(HistoryStore& store, const HistoryRecord& record);

// "dd-mm-yyyy hh:ii:ss" with every "-" replaced by `separator`.
QString FormatDateStamp(const struct tm& date, const QString& separator);

// The run's stamp: the local date and time now, with the separator "/".
QString NowDateStamp();

// Removes fromEnd characters at the end, then fromStart at the start, when
// together they are fewer than the text's length; otherwise gives "".
QString StripEnds(const QString& text, int32_t fromStart, int32_t fromEnd);
