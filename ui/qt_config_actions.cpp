/*
 * Forwards the autostart and launcher actions to the function pointers in hooks_, testing each for
 * null before the call, and handles the clipboard and the help directly.
 */
#include "ui/qt_config_actions.h"

#include <QClipboard>
#include <QGuiApplication>

#include "resources/help_text.h"
#include "ui/help_viewer.h"

int QtConfigActions::StoreAutorun(const QString& commandLine) {
    return hooks_.storeAutorunEntry ? hooks_.storeAutorunEntry(commandLine) : 1;
}

int QtConfigActions::RemoveAutorun() {
    return hooks_.removeAutorunEntry ? hooks_.removeAutorunEntry() : 1;
}

int QtConfigActions::CreateShortcut(const QString& serverAddress, const QString& commandLine) {
    return hooks_.createDesktopShortcut ? hooks_.createDesktopShortcut(serverAddress, commandLine)
                                        : 1;
}

void QtConfigActions::CopyToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard) clipboard->setText(text);
}

// The empty QString makes HelpViewer fall back to the block from HelpText().
void QtConfigActions::ShowHelp() { HelpViewer(HelpViewerTitle(), QString(), HelpText()); }

