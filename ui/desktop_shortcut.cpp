/*
 * Builds a desktop entry for one server address and writes it into the user's desktop folder.
 * CreateDesktopShortcut looks up the folder and the program path and hands both to
 * CreateDesktopShortcutAt, which can therefore be run against any folder. The file name is settled
 * first, so a refused address ends the call before a key is built or anything is written.
 */
#include "ui/desktop_shortcut.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>

#include "common/command_tokens.h"
#include "common/desktop_entry.h"
#include "common/install_location.h"
#include "common/program_path.h"
#include "common/xdg_folders.h"

namespace {

// A value of user-dirs.dirs without its shell double quotes and backslashes.
QString UnquoteShellValue(QString value) {
    // Text without a quote at both ends comes back untouched, backslashes included. The size check
    // keeps a lone quote from counting as both ends.
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"')) return value;
    value = value.mid(1, value.size() - 2);
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Skips the backslash and takes the next character literally: a\"b gives a"b. A backslash
        // in last place has nothing to escape and is kept.
        if (value[i] == u'\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

}  // namespace

QString DesktopFolderFromUserDirs(const QString& userDirsText, const QString& home) {
    static const QString key = QStringLiteral("XDG_DESKTOP_DIR=");
    QString folder;
    for (QStringView view : QStringView(userDirsText).split(u'\n')) {
        const QString line = view.toString().trimmed();
        // The key must open the trimmed line, so an assignment commented out with "#" does not
        // count.
        if (!line.startsWith(key)) continue;
        const QString value = UnquoteShellValue(line.mid(key.size()).trimmed());
        // mid(5) drops the five characters of "$HOME", so "$HOME/Desk" with home "/home/u" gives
        // "/home/u/Desk". A value of neither form leaves an earlier assignment standing.
        if (value == u"$HOME" || value.startsWith(QStringLiteral("$HOME/")))
            folder = home + value.mid(5);
        else if (value.startsWith(u'/'))
            folder = value;
    }
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    return folder;
}

QString DesktopFolderPath() {
    const QString home = HomeFolder();
    QFile dirs(XdgConfigHome() + QStringLiteral("/user-dirs.dirs"));
    // Stays empty when the file cannot be opened or names no usable folder; both end in the
    // default.
    QString folder;
    if (dirs.open(QIODevice::ReadOnly))
        folder = DesktopFolderFromUserDirs(QString::fromUtf8(dirs.read(1 << 16)), home);
    return folder.isEmpty() ? home + QStringLiteral("/Desktop") : folder;
}

QString LauncherFileName(const QString& serverAddress) {
    // Only valid IPv4 text is expected here; anything that could leave the
    // folder or break the file name is refused all the same.
    if (serverAddress.isEmpty() || serverAddress.contains(u'/') || serverAddress == u"..")
        return QString();
    for (QChar c : serverAddress)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QString();
    return QStringLiteral("zorbelfink ") + serverAddress + QStringLiteral(".desktop");
}

int CreateDesktopShortcutAt(const QString& desktopFolder, const QString& programPath,
                            const QString& serverAddress, const QString& commandLine) {
    const QString name = LauncherFileName(serverAddress);
    if (name.isEmpty()) return -3;
    const QString folder = FolderOf(programPath);
    // The composed line ends with a space; it separates nothing, so the
    // launcher gets one argument per token and no empty trailing argument.
    static const char* const kComment = QT_TRANSLATE_NOOP("Launcher", "Wake %1 and wait until it answers");
    QList<DesktopKey> keys = {
        {QStringLiteral("Type"), QStringLiteral("Application")},
        {QStringLiteral("Name"), QStringLiteral("Zorbelfink ") + serverAddress},
    };
    // The same literal is the untranslated text and the lookup key for its translation.
    keys += LocalisedKeys(QStringLiteral("Comment"), QString::fromUtf8(kComment).arg(serverAddress),
                          QCoreApplication::translate("Launcher", kComment).arg(serverAddress));
    keys += QList<DesktopKey>{
        {QStringLiteral("Exec"), ExecValue(programPath, LaunchParameters(commandLine))},
        {QStringLiteral("TryExec"), programPath},  // hidden once the program is gone
        {QStringLiteral("Path"), folder},
        {QStringLiteral("Icon"), DesktopIconValue(programPath)},
        {QStringLiteral("Terminal"), QStringLiteral("false")},
    };
    return WriteDesktopFile(desktopFolder + u'/' + name, keys, 1, HoldsPassword(commandLine));
}

int CreateDesktopShortcut(const QString& serverAddress, const QString& commandLine) {
    return CreateDesktopShortcutAt(DesktopFolderPath(), ProgramPath(), serverAddress, commandLine);
}
