#include "common/xdg_folders.h"

#include <QDir>

namespace {

// The base-directory rules say a relative path is invalid and must be ignored.
QString AbsoluteOr(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    return value.startsWith(u'/') ? value : fallback;
}

}  // namespace

QString HomeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString XdgConfigHome() { return AbsoluteOr("XDG_CONFIG_HOME", HomeFolder() + QStringLiteral("/.config")); }

QString XdgStateHome() { return AbsoluteOr("XDG_STATE_HOME", HomeFolder() + QStringLiteral("/.local/state")); }
