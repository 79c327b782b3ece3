#pragma once
// The text rule for a host name that a look-up may resolve.
#include <QString>

// 1 when `text` is a host name that a lookup may resolve: labels of ASCII
// letters, digits and inner hyphens, 1 to 63 long, joined by single dots, at
// most 253 in all, the last label not all digits (so "1.2.3" and "0.0.0.0"
// stay invalid addresses, not names); else 0.
int IsValidHostName(const QString& text);
