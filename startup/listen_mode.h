#pragma once
// `zorbelfink listen`: run on the machine that should wake, while it is
// awake, it tells the Wake-on setting of each Ethernet link and then every
// magic packet that arrives, until a stop signal or `timeout <ms>`.
#include <QStringList>

// True when the first parameter asks for listen mode.
bool IsListenMode(const QStringList& params);

// The whole mode, headless; gives the exit code (2 for a bad parameter).
int RunListen(const QStringList& params);
