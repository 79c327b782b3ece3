#pragma once
// What a run with a screen adds to the run core, made by the window module
// (zorbelfink-window.so) and used by the program: the parser's hooks that
// open message boxes and the help viewer, the faults of a bad command line in
// one box, and the status window that the cycle runs in. Qt Core types only:
// the program itself links no GUI library.
#include <QString>
#include <QStringList>
#include <functional>

#include "common/settings.h"
#include "sequence/cycle_state.h"
#include "sequence/run_events.h"
#include "sequence/window_port.h"
#include "startup/command_line.h"
#include "view/event_pump.h"

// The window a cycle runs in: the port, the pump that runs its waits, the
// view that listens to the run (none headless), whether the user can close
// it (so a failed wake may hold it open), and configuration mode's composer
// and gadget handler (empty where no gadget can be used), each called with
// the port the cycle writes through.
struct WindowSide {
    WindowPort& window;
    EventPump& pump;
    RunListener* view = nullptr;
    bool closable = false;
    std::function<void(WindowPort& port)> composeCommandLine;
    std::function<void(int gadget, WindowPort& port)> handleGadgetEvent;
};

class ScreenSide {
public:
    virtual ~ScreenSide() = default;
    // Unknown parameters in a message box, the help in the viewer; number
    // notes are kept for the window's tooltips.
    virtual ParserHooks& Hooks() = 0;
    // A bad command line under `status`, said once in a message box.
    virtual void TellFaults(const QStringList& faults) = 0;
    // Shows the status window for `settings` and runs `cycle` in it.
    virtual void RunInWindow(Settings& settings, CycleState& state,
                             const std::function<void(const WindowSide&)>& cycle) = 0;
};
