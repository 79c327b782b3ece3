#pragma once
#include "ui/qt_config_actions.h"

// The configuration buttons' actions as the program runs them: the autostart
// store, the desktop launcher, and the parser's and probes' text rules.
ConfigHooks ProgramConfigHooks();
