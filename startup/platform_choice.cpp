/*
 * Picks the value of QT_QPA_PLATFORM from the displays and plugins at hand. ChoosePlatform has the
 * environment read into a plain struct, lets ChoosePlatformFor decide from that struct alone, and
 * exports the result. This has to happen before the QApplication is built, as Qt reads the
 * variable there. The same choice later goes to MissingPluginNote, together with the platform that
 * Qt really started.
 */
#include "startup/platform_choice.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

#include "common/program_path.h"

PlatformChoice ChoosePlatformFor(const PlatformEnvironment& env) {
    PlatformChoice choice;
    if (!env.qpaPlatform.isEmpty()) return choice;
    const bool x11 = !env.x11Display.isEmpty();
    if (!env.waylandDisplay.isEmpty()) {
        if (env.waylandPluginFound) {
            // Qt tries the list from left to right; offscreen needs no display, so it stands last
            // as the final resort.
            choice.platforms = "wayland;xcb;offscreen";
            return choice;
        }
        // There is no return here: the note is kept while the choice falls through to X or
        // offscreen. With both displays set and no plugin, the result is "xcb;offscreen" plus the
        // note.
        choice.missingPlugin =
            QCoreApplication::translate("Program",
                                        "WAYLAND_DISPLAY is set (%1), but Qt's Wayland platform plugin (libqwayland) "
                                        "is not installed: install the package qt6-wayland")
                .arg(env.waylandDisplay);
    }
    choice.platforms = x11 ? "xcb;offscreen" : "offscreen";
    return choice;
}

QString MissingPluginNote(const PlatformChoice& choice, const QString& platformName) {
    if (choice.missingPlugin.isEmpty()) return QString();
    if (platformName == QLatin1String("xcb"))
        return choice.missingPlugin + QCoreApplication::translate("Program", "; meanwhile the window uses X");
    return choice.missingPlugin;
}

QStringList PlatformPluginFolders() {
    QStringList folders;
    const QString direct = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    // This variable names the plugin folder itself, so nothing is appended, unlike for the entries
    // below.
    if (!direct.isEmpty()) folders.append(direct);
    const QString pluginPath = qEnvironmentVariable("QT_PLUGIN_PATH");
    for (const QString& entry : pluginPath.split(QDir::listSeparator(), Qt::SkipEmptyParts))
        folders.append(entry + QStringLiteral("/platforms"));
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    // No slash is added here, so the path is right only when FolderOf's result ends in one.
    folders.append(FolderOf(ProgramPath()) + QStringLiteral("platforms"));
    return folders;
}

bool HasWaylandPlugin(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QStringList found =
            QDir(folder).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files | QDir::Readable);
        if (!found.isEmpty()) return true;
    }
    return false;
}

PlatformEnvironment ReadPlatformEnvironment() {
    PlatformEnvironment env;
    env.qpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    env.x11Display = qEnvironmentVariable("DISPLAY");
    env.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    // The folders are looked at only when the answer matters.
    if (env.qpaPlatform.isEmpty() && !env.waylandDisplay.isEmpty())
        env.waylandPluginFound = HasWaylandPlugin(PlatformPluginFolders());
    return env;
}

PlatformChoice ChoosePlatform() {
    const PlatformChoice choice = ChoosePlatformFor(ReadPlatformEnvironment());
    if (!choice.platforms.isEmpty()) qputenv("QT_QPA_PLATFORM", choice.platforms);
    return choice;
}
