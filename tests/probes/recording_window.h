/*
 * Keeps the last image and text set for each gadget in maps that tests can read directly, and
 * counts text writes even when the text is unchanged. The other calls do nothing, and WaitEvent
 * returns a default event at once.
 */
#pragma once
// A window that only remembers what the probes told it.
#include <QMap>
#include <QString>

#include "ui/window_port.h"

class RecordingWindow : public WindowPort {
public:
    void SetLed(int gadget, int image) override { leds[gadget] = image; }
    // A gadget never set reads as -1, so asking about image -1 yields 1 for it.
    int LedShows(int gadget, int image) override { return leds.value(gadget, -1) == image ? 1 : 0; }
    void SetText(int gadget, const QString& text) override {
        texts[gadget] = text;
        ++textWrites;
    }
    QString GetText(int gadget) override { return texts.value(gadget); }
    void SetProgress(int) override {}
    void SetVisible(int, bool) override {}
    void HideWindow() override {}
    void ShowWindow() override {}
    WindowEvent WaitEvent(int) override { return WindowEvent(); }

    QMap<int, int> leds;
    QMap<int, QString> texts;
    int textWrites = 0;
};
