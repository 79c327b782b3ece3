#pragma once
// The window of a run without a display: no widget at all, so the run starts
// on a QCoreApplication (no platform plugin, no fonts). It keeps only the image
// of each LED of the run layout (as the window does), and waits on the
// same event pump as the status window, so stop signals and workers' wakes end
// its waits the same way. Nothing posts events to it: headless, a stop signal
// is the only way to end a run early.
#include <array>

#include "common/settings.h"
#include "sequence/window_port.h"
#include "view/event_pump.h"

class HeadlessView : public WindowPort {
   public:
    // The LEDs of the run layout: adapter, router, server, and the history LED
    // with `historyOn`. Configuration mode needs a screen, so it has no layout here.
    explicit HeadlessView(const Settings& settings);

    void SetLed(int gadget, int image) override;
    // 1 when the LED shows `image`, as StatusWindow::LedShows (the cycle keeps its own record).
    int LedShows(int gadget, int image);
    // No text is shown, so none is kept: GetText gives "". Nothing speaks.
    void SetText(int, const QString&) override {}
    void SetWords(int, const GadgetWords&) override {}
    QString GetText(int) override { return {}; }
    bool ShowsTexts() override { return false; }
    void SetProgress(int) override {}
    void SetVisible(int, bool) override {}
    void HideWindow() override {}
    void ShowWindow() override {}
    WindowEvent WaitEvent(int timeoutMs) override { return pump_.Next(timeoutMs); }

    EventPump& Pump() { return pump_; }

   private:
    static constexpr int kSlots = 33;  // gadget numbers 1..32
    std::array<int, kSlots> images_{};  // image shown per LED, -1: no such LED
    EventPump pump_;
};
