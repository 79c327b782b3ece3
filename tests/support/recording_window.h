#pragma once
// A window that only remembers what was done to it: every SetLed in order, the
// last image per LED, texts (and how often one was written) and the progress
// value. WaitEvent gives EventNone.
#include <QMap>
#include <QString>
#include <QVector>

#include "ui/window_port.h"

class RecordingWindow : public WindowPort {
public:
    struct LedCall {
        int gadget;
        int image;
        bool operator==(const LedCall&) const = default;
    };

    void SetLed(int gadget, int image) override {
        ledCalls.append({gadget, image});
        leds[gadget] = image;
    }
    int LedShows(int gadget, int image) override {
        return leds.contains(gadget) && leds[gadget] == image ? 1 : 0;
    }
    void SetText(int gadget, const QString& text) override {
        texts[gadget] = text;
        ++textWrites;
    }
    QString GetText(int gadget) override { return texts.value(gadget); }
    void SetProgress(int value) override { progress = value; }
    void SetVisible(int, bool) override {}
    void HideWindow() override {}
    void ShowWindow() override {}
    WindowEvent WaitEvent(int) override { return WindowEvent{}; }

    QVector<LedCall> ledCalls;
    QMap<int, int> leds;
    QMap<int, QString> texts;
    int progress = -1;
    int textWrites = 0;
};
