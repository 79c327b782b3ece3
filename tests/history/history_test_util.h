#pragma once
// Small helpers for the history tests: files, statistics and what a file reads as.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <ostream>

#include "common/settings.h"
#include "history/history_file.h"
#include "history/history_line.h"

// Failures show texts as text, not as arrays of code units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const HistoryRecord& r, std::ostream* os) {
    *os << '"' << FormatHistoryLine(r).chopped(2).toStdString() << '"';
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline WakeStats Stats(int32_t count, int32_t warm, int32_t overall, int32_t cold) {
    WakeStats s;
    s.wakeCount = count;
    s.warmAverageMs = warm;
    s.overallAverageMs = overall;
    s.coldAverageMs = cold;
    return s;
}

// Every line of `bytes` as the reading rule sees it, in file order.
inline QVector<HistoryRecord> RecordsIn(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    QVector<HistoryRecord> records;
    qsizetype pos = 0;
    while (pos < text.size()) records.append(ParseHistoryLine(NextLine(text, pos)));
    return records;
}

inline QStringList AddressesInFile(const QString& path) {
    QStringList addresses;
    for (const HistoryRecord& r : RecordsIn(ReadBytes(path))) addresses << r.serverAddress;
    return addresses;
}

// Root reads and writes any file; for the life of this object the calling
// thread does not (capabilities are per thread), so that files with mode 0
// stay closed to it. Does nothing for other users.
class WithoutFileOverride {
   public:
    WithoutFileOverride() {
        if (geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        lowered[0].effective &= ~mask;
        active_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutFileOverride() {
        if (active_) syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;
    // False when root could not lower its rights (for example in a container
    // that forbids it); a test that needs it should skip then.
    bool Works() const { return geteuid() != 0 || active_; }

   private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};
