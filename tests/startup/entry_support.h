#pragma once
// Helpers for the desktop-entry tests: a temporary home, the validator and a
// real launch through GLib.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "startup/command_line.h"

// Parser hooks for a start with no autorun entry and nothing to report.
class NoAutorun : public ParserHooks {
public:
    int ReadAutorun(QString*) override { return -1; }
    void ReportUnknown(const QString&) override {}
    void ReportNumber(const QString&, const QString&) override {}
    void ShowHelp() override {}
};

// Points HOME and XDG_CONFIG_HOME at fresh temporary folders for the life of
// the object and restores the old values afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    bool ok() const { return dir_.isValid(); }
    QString home() const { return dir_.path() + QStringLiteral("/home"); }
    QString config() const { return dir_.path() + QStringLiteral("/config"); }
    QString scratch() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_, oldConfig_;
    bool hadHome_, hadConfig_;
};

// Runs desktop-file-validate on `path`. 0 when it passes, 1 when it reports a
// problem (text in `output`), -1 when the validator is not installed.
int ValidateDesktopFile(const QString& path, QString* output);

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
