/*
 * Loads up to two message catalogues for the user's locale, first Qt's, then the program's own
 * from CatalogueFolder. A missing catalogue is no error: it is just not counted, and its texts
 * stay in the source language.
 */
#include "startup/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "common/install_location.h"
#include "common/program_path.h"

QString CatalogueFolder(const QString& programPath) {
    const QString folder = FolderOf(programPath);
    // An installed /usr/bin/zorbelfink leads to /usr/share/zorbelfink/translations, with the ".."
    // taken out by cleanPath.
    if (IsInstalledCopy(programPath))
        return QDir::cleanPath(folder + QStringLiteral("../share/zorbelfink/translations"));
    return folder + QStringLiteral("translations");
}

int InstallTranslations(const QString& programPath) {
    const QLocale locale;
    int loaded = 0;
    // Owned by the application: they must live as long as it translates.
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(qt)) {
        ++loaded;
    }
    auto* ours = new QTranslator(QCoreApplication::instance());
    // Qt searches the translator installed last first, so ours goes before Qt's where both know a
    // text.
    if (ours->load(locale, QStringLiteral("zorbelfink"), QStringLiteral("_"), CatalogueFolder(programPath)) &&
        QCoreApplication::installTranslator(ours)) {
        ++loaded;
    }
    return loaded;
}
