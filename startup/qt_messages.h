#pragma once
// Qt's own diagnostics. Whether a screen is there is known only once the
// QApplication exists, so what Qt says before is held until then. With a
// screen everything reaches standard error but the few messages known to be
// harmless; without one (cron, SSH, scripts) Qt's complaints about the
// missing display stay quiet, as our status lines say enough.
#include <QString>

// Known harmless: said on every start of a working program.
bool HarmlessQtMessage(const char* category, const QString& message);

// Before the QApplication: installs the handler, which holds messages.
void HoldQtMessages();
// After it: passes on the held messages as `screen` decides, and so from then on.
void ReleaseQtMessages(bool screen);
