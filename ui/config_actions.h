#pragma once
// What the configuration handlers need from the outside world: the autostart
// entry, the desktop launcher, the clipboard and the help viewer. (The text
// rules for addresses, names and numbers are plain functions in common/.)
// Kept behind one small
// interface so that the composer and the gadget handler run without widgets,
// files or a display in tests.
#include <QString>
#include <cstdint>

class ConfigActions {
public:
    virtual ~ConfigActions() = default;
    // Status results as the autostart store gives them (0 = done); the
    // handlers ignore them.
    virtual int StoreAutorun(const QString& commandLine) = 0;
    virtual int RemoveAutorun() = 0;
    virtual int CreateShortcut(const QString& serverAddress, const QString& commandLine) = 0;
    virtual void CopyToClipboard(const QString& text) = 0;
    // Runs the help viewer over the embedded help text; returns when it closes.
    virtual void ShowHelp() = 0;
};
