#pragma once
// What the Wake-on setting of a link means for waking this machine, in words:
// the modes as ethtool writes them, and when a magic packet would not wake
// it, why and the commands that arm it now and after a reboot.
#include <QString>
#include <QStringList>

#include "probes/wake_on.h"

// ethtool's letters for the WAKE_* bits ("pumbg"), "d" for none.
QString WakeOnLetters(uint32_t modes);

// The lines for one link; the first says whether a magic packet wakes this
// machine through it, any further ones how to arm it.
QStringList WakeOnReport(const LinkFacts& link, const WakeOnFacts& facts);
