#pragma once
// The program speaks the user's language where a catalogue exists: Qt's own
// (its dialogs and context menus) and ours. English is the source language
// and needs none. The language comes from the environment (LC_ALL,
// LC_MESSAGES, LANG, LANGUAGE) as QLocale reads it, so no installed system
// locale is needed. Keywords, the composed command line and the history file
// never go through a catalogue.
#include <QString>

// Where our catalogues are: an installed copy's share folder
// (<bin>/../share/zorbelfink/translations), else the "translations" folder
// beside the program (a portable copy, a build tree).
QString CatalogueFolder(const QString& programPath);

// Installs Qt's catalogue and ours for QLocale(); needs a QCoreApplication.
// Gives how many were loaded.
int InstallTranslations(const QString& programPath);
