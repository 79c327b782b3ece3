#pragma once
// Configuration actions that only record what was asked of them, in the same
// log as the scripted window, so a test sees the order of window and actions.
#include <QSet>
#include <QStringList>

#include "ui/config_actions.h"

class RecordingActions : public ConfigActions {
public:
    explicit RecordingActions(QStringList* log) : log_(log) {}

    int StoreAutorun(const QString& commandLine) override {
        log_->append(QStringLiteral("store autorun [%1]").arg(commandLine));
        return status;
    }
    int RemoveAutorun() override {
        log_->append(QStringLiteral("remove autorun"));
        return status;
    }
    int CreateShortcut(const QString& serverAddress, const QString& commandLine) override {
        log_->append(QStringLiteral("shortcut %1 [%2]").arg(serverAddress, commandLine));
        return status;
    }
    void CopyToClipboard(const QString& text) override {
        clipboard = text;
        log_->append(QStringLiteral("clipboard [%1]").arg(text));
    }
    void ShowHelp() override { log_->append(QStringLiteral("help")); }

    int status = 0;
    QString clipboard;

private:
    QStringList* log_;
};
