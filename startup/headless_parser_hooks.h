#pragma once
// Parser hooks for a run without a display, where nothing modal may open:
// unknown parameters and number notes go to standard error, the help text to
// standard output, and the autorun entry is read from its file.
#include "startup/command_line.h"

class HeadlessParserHooks : public ParserHooks {
public:
    int ReadAutorun(QString* data) override;
    void ReportUnknown(const QString& token) override;
    void ReportNumber(const QString& keyword, const QString& note) override;
    void ShowHelp() override;

    // The help was asked for and printed: a headless run ends there.
    bool helpShown = false;
};

// `text` for a terminal: UTF-8, control characters as \xNN, so that typed
// text cannot drive the terminal.
QByteArray PrintableText(const QString& text);
