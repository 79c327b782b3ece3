#pragma once
// What the configuration handlers need from the outside world: the autostart
// entry, the desktop launcher, the clipboard, the help viewer, and the two
// text helpers shared with the parser and the probes. Kept behind one small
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
    // 1 for a dotted IPv4 address the probes accept, else 0.
    virtual int IsValidIPv4(const QString& text) = 0;
    // 1 for a host name the probes would look up, else 0.
    virtual int IsValidHostName(const QString& text) = 0;
    // The command line's number conversion (sign, "$" hex, "%" binary, decimal).
    virtual int32_t ConvertNumber(const QString& text) = 0;
};
