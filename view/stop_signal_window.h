#pragma once
// Wraps the window the cycle waits on and reports a stop signal as a window
// close. The inner window's wait must end when the signal arrives (its
// EventPump's EndWaitsOn with StopSignalDescriptor), so one wait of the full
// length is enough.
#include "sequence/window_port.h"

class StopSignalWindow : public WindowPort {
public:
    explicit StopSignalWindow(WindowPort& inner) : inner_(inner) {}

    void SetText(int gadget, const QString& text) override { inner_.SetText(gadget, text); }
    void SetWords(int gadget, const GadgetWords& words) override { inner_.SetWords(gadget, words); }
    QString GetText(int gadget) override { return inner_.GetText(gadget); }
    void SetVisible(int gadget, bool visible) override { inner_.SetVisible(gadget, visible); }
    void HideWindow() override { inner_.HideWindow(); }
    void ShowWindow() override { inner_.ShowWindow(); }
    WindowEvent WaitEvent(int timeoutMs) override;

private:
    WindowEvent ReportStop();

    WindowPort& inner_;
    bool stopReported_ = false;
};
