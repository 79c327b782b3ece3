/*
 * Stores, reads and deletes the desktop entry that starts the program at logon. The functions
 * ending in At do the work on a given file, and the short forms pass them the standard path.
 * Storing writes the command line twice, as launch parameters in Exec and verbatim under a key of
 * its own; reading uses only the latter.
 */
#include "startup/autorun.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>

#include "common/desktop_entry.h"
#include "common/install_location.h"
#include "common/program_path.h"
#include "common/xdg_folders.h"
#include "startup/command_line.h"

namespace {

// Storing and reading share this key, so an entry written under another name would read as absent.
const QString kDataKey = QStringLiteral("X-Zorbelfink-Data");

}  // namespace

QString AutorunEntryPath() {
    return XdgConfigHome() + QStringLiteral("/autostart/zorbelfink.desktop");
}

// Path /opt/z and command line "quick" give "/opt/z" quick; AutorunCommandLine finds the
// parameters again by the closing quote.
QString AutorunData(const QString& programPath, const QString& commandLine) {
    return u'"' + programPath + QStringLiteral("\" ") + commandLine;
}

int ReadAutorunEntryAt(const QString& file, QString* data) {
    // Read into a local first, so that a failed read leaves the caller's data untouched.
    QString value;
    if (ReadDesktopKey(file, kDataKey, &value) != 0) return -1;
    *data = value;
    return 0;
}

int ReadAutorunEntry(QString* data) {
    return ReadAutorunEntryAt(AutorunEntryPath(), data);
}

int StoreAutorunEntryAt(const QString& file, const QString& programPath, const QString& commandLine) {
    // The desktop starts the program in run mode with the parameters that the
    // intake turns back into this command line.
    const QString exec = ExecValue(programPath, LaunchParameters(commandLine));
    // The macro only marks the text for translation and leaves it in English, so the entry can
    // carry both the source text and its translation.
    static const char* const kComment = QT_TRANSLATE_NOOP("Autorun", "Wake a computer on the network at logon");
    QList<DesktopKey> keys = {
        {QStringLiteral("Type"), QStringLiteral("Application")},
        {QStringLiteral("Name"), QStringLiteral("Zorbelfink")},
    };
    keys += LocalisedKeys(QStringLiteral("Comment"), QString::fromUtf8(kComment),
                          QCoreApplication::translate("Autorun", kComment));
    keys += QList<DesktopKey>{
        {QStringLiteral("Exec"), exec},
        // A desktop skips the entry once the program is gone.
        {QStringLiteral("TryExec"), programPath},
        {QStringLiteral("Icon"), DesktopIconValue(programPath)},
        {QStringLiteral("Terminal"), QStringLiteral("false")},
        {kDataKey, AutorunData(programPath, commandLine)},
    };
    // The last argument tells the writer whether the command line holds a password.
    return WriteDesktopFile(file, keys, 0, HoldsPassword(commandLine));
}

int StoreAutorunEntry(const QString& commandLine) {
    return StoreAutorunEntryAt(AutorunEntryPath(), ProgramPath(), commandLine);
}

int RemoveAutorunEntryAt(const QString& file) {
    if (::unlink(QFile::encodeName(file).constData()) == 0) return 0;
    // The fallback to -1 keeps a failed unlink from being returned as 0, which means success.
    return errno != 0 ? errno : -1;
}

int RemoveAutorunEntry() {
    return RemoveAutorunEntryAt(AutorunEntryPath());
}
