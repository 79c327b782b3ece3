#pragma once
// Centring on the primary screen, one rule for the status window and the help
// viewer alike.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Top-left corner that centres an outer frame of `frame` size on `screen`; in a
// direction where the frame is larger than the screen it goes to the edge.
QPoint CentredOrigin(QSize frame, const QRect& screen);

// Moves `window` so that its outer frame is centred on the primary screen.
void CentreOnPrimaryScreen(QWidget* window);
