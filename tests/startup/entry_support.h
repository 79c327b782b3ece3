#pragma once
// Helpers for the desktop-entry tests: parser hooks and a real launch through
// GLib (the temporary home and the validator: tests/support/temp_home.h).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "startup/command_line.h"
#include "tests/support/temp_home.h"

// Parser hooks for a start with no autorun entry and nothing to report.
class NoAutorun : public ParserHooks {
public:
    int ReadAutorun(QString*) override { return -1; }
    void ReportUnknown(const QString&) override {}
    void ReportNumber(const QString&, const QString&) override {}
    void ShowHelp() override {}
};

// What a launched entry's program saw.
struct LaunchRecord {
    QString cwd;
    QStringList args;
    QString error;  // empty on success
};

// Launches `desktopFile` through GLib; its Exec must name the argv recorder.
LaunchRecord LaunchWithGLib(const QString& desktopFile);

// The argv recorder's path, to be used as the program path in entries.
QString RecorderPath();
