/*
 * Works out the centred corner from plain sizes, apart from the widget move that uses it.
 */
#include "ui/screen_centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QPoint CentredOrigin(QSize frame, const QRect& screen) {
    // A 510 wide frame on a 1920 wide screen gets 705; an oversized one would otherwise get a
    // negative offset.
    const int x = frame.width() > screen.width() ? 0 : (screen.width() - frame.width()) / 2;
    const int y = frame.height() > screen.height() ? 0 : (screen.height() - frame.height()) / 2;
    // A screen's corner need not be at 0,0 on the desktop.
    return screen.topLeft() + QPoint(x, y);
}

void CentreOnPrimaryScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    window->move(CentredOrigin(window->frameGeometry().size(), screen->geometry()));
}
