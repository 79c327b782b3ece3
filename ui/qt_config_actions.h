#pragma once
// The configuration actions of the running program: the clipboard and the
// help viewer through Qt, the rest through functions of other subsystems that
// the main sequence hands in. A hook left empty fails quietly (status 1),
// which the handlers ignore anyway.
#include <QString>
#include <cstdint>

#include "ui/config_actions.h"

struct ConfigHooks {
    int (*storeAutorunEntry)(const QString& commandLine) = nullptr;
    int (*removeAutorunEntry)() = nullptr;
    int (*createDesktopShortcut)(const QString& serverAddress, const QString& commandLine) = nullptr;
};

class QtConfigActions : public ConfigActions {
public:
    explicit QtConfigActions(const ConfigHooks& hooks) : hooks_(hooks) {}
    int StoreAutorun(const QString& commandLine) override;
    int RemoveAutorun() override;
    int CreateShortcut(const QString& serverAddress, const QString& commandLine) override;
    void CopyToClipboard(const QString& text) override;
    void ShowHelp() override;

private:
    ConfigHooks hooks_;
};
