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
    // The probes own the address rules; here the test names the valid ones.
    int IsValidIPv4(const QString& text) override { return validAddresses.contains(text) ? 1 : 0; }
    int IsValidHostName(const QString& text) override { return validNames.contains(text) ? 1 : 0; }
    // Decimal only, enough for the typed retry times of these tests; a text
    // with no leading digits converts to 0 as the parser's conversion does.
    int32_t ConvertNumber(const QString& text) override {
        qsizetype end = 0;
        if (end < text.size() && text.at(end) == QLatin1Char('-')) ++end;
        while (end < text.size() && text.at(end).isDigit()) ++end;
        return static_cast<int32_t>(text.left(end).toLongLong());
    }

    int status = 0;
    QString clipboard;
    QSet<QString> validAddresses{QStringLiteral("192.168.0.1"), QStringLiteral("192.168.0.6")};
    QSet<QString> validNames{QStringLiteral("nas.local"), QStringLiteral("gw"), QStringLiteral("NAS")};

private:
    QStringList* log_;
};
