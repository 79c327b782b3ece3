#pragma once
// The line a run without a window starts with, so that a long retry time does
// not look like a hang.
#include <QString>
#include <functional>

#include "common/settings.h"

// "zorbelfink: waking 02:5A:46:4B:00:02, checking 198.51.100.2 every 1200 ms";
// the wake part names only a MAC that a packet will really go to: a device's
// MAC address, or a name that `ethersMac` (/etc/ethers) gives one for.
// Without one the wake part is left out (the wake step says why),
// without a valid server address or host name the check part reads "no
// server to check"; a time-out adds ", giving up after 30 s".
QString StartLine(const Settings& settings, const std::function<QString(const QString&)>& ethersMac);
