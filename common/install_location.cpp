#include "common/install_location.h"

#include <QDir>
#include <QFileInfo>

#include "common/program_path.h"

QStringList InstalledBinFolders() {
    // The fixed ones also cover a copy installed with another prefix than
    // the one this build was configured for (cmake --install --prefix /usr).
    return {QStringLiteral(ZF_INSTALL_BINDIR), QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
            QStringLiteral("/bin")};
}

bool IsInstalledIn(const QString& programPath, const QStringList& binFolders) {
    const QString folder = FolderOf(programPath);
    if (!QDir::isAbsolutePath(folder)) return false;
    const QString clean = QDir::cleanPath(folder);
    for (const QString& bin : binFolders)
        if (QDir::isAbsolutePath(bin) && QDir::cleanPath(bin) == clean) return true;
    return false;
}

bool IsInstalledCopy(const QString& programPath) {
    return IsInstalledIn(programPath, InstalledBinFolders());
}

QString DesktopIconValue(const QString& programPath) {
    if (IsInstalledCopy(programPath)) return QStringLiteral("zorbelfink");
    return FolderOf(programPath) + QStringLiteral("zorbelfink.png");
}

QString WindowModulePath(const QString& programPath) {
    static const QString kModule = QStringLiteral("zorbelfink-window.so");
    const QString folder = FolderOf(programPath);
    // A name without a folder would be looked for on the loader's search path.
    if (!QDir::isAbsolutePath(folder)) return QString();
    const QString installed = QDir::cleanPath(folder + QStringLiteral(ZF_WINDOW_MODULE_FROM_BINDIR) + u'/' + kModule);
    if (IsInstalledCopy(programPath)) return installed;
    // A copy installed under another prefix has no module beside it, but one
    // in its own library folder.
    const QString beside = folder + kModule;
    return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? installed : beside;
}

QString DesktopFileId() {
    return QStringLiteral(ZF_APP_ID);
}
