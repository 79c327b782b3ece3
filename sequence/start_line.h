#pragma once
// The line a run without a window starts with, so that a long retry time does
// not look like a hang.
#include <QString>

#include "common/settings.h"

// "zorbelfink: waking 02:5A:46:4B:00:02, checking 198.51.100.2 every 1200 ms";
// without a MAC address the wake part is left out (the wake step says why),
// without a valid server address or host name the check part reads "no
// server to check"; a time-out adds ", giving up after 30 s".
QString StartLine(const Settings& settings);
