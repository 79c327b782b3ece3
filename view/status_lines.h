#pragma once
// Wraps the window the cycle talks to: reports a stop signal as a window close
// (the inner window's wait must end when the signal arrives: its EventPump's
// EndWaitsOn with StopSignalDescriptor), and, when there is no screen, writes
// one short status line per LED change to standard error.
#include <QString>
#include <cstdio>

#include "common/settings.h"
#include "sequence/cycle_state.h"
#include "sequence/window_port.h"

class StatusLinesWindow : public WindowPort {
public:
    StatusLinesWindow(WindowPort& inner, const Settings& settings, std::FILE* statusOut);

    void SetLed(int gadget, int image) override;
    void SetText(int gadget, const QString& text) override { inner_.SetText(gadget, text); }
    void SetWords(int gadget, const GadgetWords& words) override { inner_.SetWords(gadget, words); }
    QString GetText(int gadget) override { return inner_.GetText(gadget); }
    bool ShowsTexts() override { return inner_.ShowsTexts(); }
    void SetProgress(int value) override { inner_.SetProgress(value); }
    void SetVisible(int gadget, bool visible) override { inner_.SetVisible(gadget, visible); }
    void HideWindow() override { inner_.HideWindow(); }
    void ShowWindow() override { inner_.ShowWindow(); }
    WindowEvent WaitEvent(int timeoutMs) override;

    // The lines of a router or server given by name also show the address
    // it resolved to, as the cycle keeps it in `state`.
    void FollowTargets(const CycleState* state) { targets_ = state; }

    // The status line for an LED change ("" for gadgets that are not LEDs).
    static QString StatusLine(int gadget, int image, const Settings& settings,
                              const CycleState* targets = nullptr);

private:
    WindowEvent ReportStop();

    WindowPort& inner_;
    const Settings& settings_;
    const CycleState* targets_ = nullptr;
    std::FILE* out_;
    int shown_[32] = {};
    bool stopReported_ = false;
};
