#include "view/stop_signal_window.h"

#include "common/stop_signals.h"

WindowEvent StopSignalWindow::WaitEvent(int timeoutMs) {
    // The stop stays requested, so every later wait reports it too; those waits
    // still take their time, or the completion's waits to a deadline would spin.
    if (stopReported_ && StopRequested()) {
        inner_.WaitEvent(timeoutMs);
        return WindowEvent{EventClose, 0};
    }
    if (StopRequested()) return ReportStop();
    WindowEvent ev = inner_.WaitEvent(timeoutMs);
    if (ev.kind == EventNone && StopRequested()) return ReportStop();
    return ev;
}

WindowEvent StopSignalWindow::ReportStop() {
    stopReported_ = true;
    return WindowEvent{EventClose, 0};
}
