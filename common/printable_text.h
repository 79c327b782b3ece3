#pragma once
// Typed text on its way to a terminal or a log.
#include <QString>

// Control characters shown as \xNN, so that no typed text can drive a terminal.
QString EscapeControls(const QString& text);
