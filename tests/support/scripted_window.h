#pragma once
// A window without widgets: it keeps what was set per gadget, logs every
// operation in order, and hands out queued events. Gadgets that were never
// set read as empty text, hidden, and showing no image.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>

#include "sequence/window_port.h"

class ScriptedWindow : public WindowPort {
public:
    void SetLed(int gadget, int image) override {
        leds[gadget] = image;
        Log(QStringLiteral("led %1 %2").arg(gadget).arg(image));
    }
    int LedShows(int gadget, int image) override {
        return leds.contains(gadget) && leds.value(gadget) == image ? 1 : 0;
    }
    void SetText(int gadget, const QString& text) override {
        texts[gadget] = text;
        Log(QStringLiteral("text %1 %2").arg(gadget).arg(text));
    }
    QString GetText(int gadget) override { return texts.value(gadget); }
    void SetProgress(int value) override {
        progress = value;
        Log(QStringLiteral("progress %1").arg(value));
    }
    void SetVisible(int gadget, bool visible) override {
        if (visible)
            shown.insert(gadget);
        else
            shown.remove(gadget);
        Log(QStringLiteral("visible %1 %2").arg(gadget).arg(visible ? 1 : 0));
    }
    void HideWindow() override {
        windowShown = false;
        Log(QStringLiteral("hide window"));
    }
    void ShowWindow() override {
        windowShown = true;
        Log(QStringLiteral("show window"));
    }
    WindowEvent WaitEvent(int timeoutMs) override {
        Log(QStringLiteral("wait %1").arg(timeoutMs));
        if (events.empty()) return WindowEvent{};
        const WindowEvent next = events.front();
        events.pop_front();
        return next;
    }

    // The user typing: the text changes without a SetText from the program.
    void Type(int gadget, const QString& text) { texts[gadget] = text; }
    int SetTextCount(int gadget) const {
        return static_cast<int>(log->filter(QStringLiteral("text %1 ").arg(gadget)).size());
    }
    void Log(const QString& entry) { log->append(entry); }

    QMap<int, int> leds;
    QMap<int, QString> texts;
    QSet<int> shown;
    int progress = 0;
    bool windowShown = true;
    std::deque<WindowEvent> events;
    // Shared with other test doubles so that one log shows the order of all calls.
    QStringList ownLog;
    QStringList* log = &ownLog;
};
