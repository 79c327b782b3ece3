#pragma once
// The window of a run without a display: no widget at all, so the run starts
// on a QCoreApplication (no platform plugin, no fonts). It shows nothing and
// keeps nothing: what the run tells goes to the status lines. It waits on the
// same event pump as the status window, so stop signals and workers' wakes
// end its waits the same way. Nothing posts events to it: headless, a stop
// signal is the only way to end a run early.
#include "sequence/window_port.h"
#include "view/event_pump.h"

class HeadlessView : public WindowPort {
   public:
    // No text is shown, so none is kept: GetText gives "". Nothing speaks.
    void SetText(int, const QString&) override {}
    void SetWords(int, const GadgetWords&) override {}
    QString GetText(int) override { return {}; }
    void SetVisible(int, bool) override {}
    void HideWindow() override {}
    void ShowWindow() override {}
    WindowEvent WaitEvent(int timeoutMs) override { return pump_.Next(timeoutMs); }

    EventPump& Pump() { return pump_; }

   private:
    EventPump pump_;
};
