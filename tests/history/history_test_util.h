#pragma once
// Small helpers for the history tests: files and statistics.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "common/settings.h"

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
