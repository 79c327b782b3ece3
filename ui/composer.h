#pragma once
// Configuration mode: the command line composed from the settings, and the
// reactions to the window's gadgets.
#include "common/settings.h"
#include "sequence/cycle_state.h"
#include "sequence/window_port.h"
#include "ui/config_actions.h"

// The program's name, in front of the command line in TextCommandLine and on
// the clipboard, so that the copied line runs as it is in a shell.
inline const QString kCommandPrefix = QStringLiteral("zorbelfink ");

// The command line for the current settings, in the parser's grammar, without
// the program name. Ends with a space when otherParameters is empty.
QString ComposedLine(const Settings& settings);

// Rebuilds settings.commandLine and TextCommandLine, touching them only when
// the composed line has changed.
void ComposeCommandLine(Settings& settings, WindowPort& window);

// Reacts to one gadget event of the configuration layout; gadgets without a
// reaction (everything in the run layout) are ignored. ButtonExit sets
// cycle.stage to StageQuit.
void HandleGadgetEvent(int gadget, Settings& settings, CycleState& cycle, WindowPort& window,
                       ConfigActions& actions);
