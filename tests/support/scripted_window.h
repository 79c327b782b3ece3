#pragma once
// The one window without widgets for every test: it keeps what was set per
// gadget (configuration mode's fields, buttons and words), logs every
// operation in order, and hands out scripted events. With a fake clock,
// WaitEvent moves the clock to the next event or to the end of the wait, so a
// whole run takes microseconds; without one, queued events arrive one per
// wait. A wait also ends where `nextWake` says a worker wakes the main
// thread. What the run tells goes to a RecordingListener instead.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "common/tick.h"
#include "sequence/window_port.h"
#include "tests/support/fake_clock.h"

struct ScriptedEvent {
    int32_t at;  // fake tick at which the event arrives (ignored without a clock)
    WindowEvent event;
};

class ScriptedWindow : public WindowPort {
public:
    ScriptedWindow() = default;
    explicit ScriptedWindow(FakeClock& clock) : clock_(&clock) {}

    void SetText(int gadget, const QString& text) override {
        texts[gadget] = text;
        textLog.push_back({gadget, text});
        textTicks.push_back(Now());
        Log(QStringLiteral("text %1 %2").arg(gadget).arg(text));
    }
    // Kept apart from the log, whose order tests compare: the last words per gadget.
    void SetWords(int gadget, const GadgetWords& given) override { words[gadget] = given; }
    QString GetText(int gadget) override { return texts.value(gadget); }
    void SetVisible(int gadget, bool visible) override {
        if (visible)
            shown.insert(gadget);
        else
            shown.remove(gadget);
        visibleLog[gadget] = visible;
        Log(QStringLiteral("visible %1 %2").arg(gadget).arg(visible ? 1 : 0));
    }
    void HideWindow() override {
        windowShown = false;
        ++hides;
        Log(QStringLiteral("hide window"));
    }
    void ShowWindow() override {
        windowShown = true;
        ++shows;
        Log(QStringLiteral("show window"));
    }
    WindowEvent WaitEvent(int timeoutMs) override {
        waits.push_back(timeoutMs);
        Log(QStringLiteral("wait %1").arg(timeoutMs));
        WindowEvent ev;
        if (clock_ == nullptr) {
            if (!events.empty()) {
                ev = events.front().event;
                events.pop_front();
            }
        } else {
            int32_t end = TickAdd(clock_->Now(), timeoutMs);
            int32_t wakeAt = 0;
            if (nextWake && nextWake(&wakeAt) && !TickPassed(wakeAt, end)) {
                end = TickPassed(wakeAt, clock_->Now()) ? wakeAt : clock_->Now();
                ++wokenWaits;
            }
            if (!events.empty() && !TickPassed(events.front().at, end)) {
                if (TickPassed(events.front().at, clock_->Now())) clock_->Set(events.front().at);
                ev = events.front().event;
                events.pop_front();
            } else {
                clock_->Set(end);
            }
        }
        if (onWait) onWait();
        // A run that never ends is a test failure, not a hang.
        if (waits.size() > 200000) ev = WindowEvent{EventClose, 0};
        return ev;
    }

    // An event at fake tick `at`; without a clock, the next wait's.
    void Push(int32_t at, EventKind kind, int gadget = 0) { events.push_back({at, {kind, gadget}}); }
    void Push(const WindowEvent& event) { events.push_back({0, event}); }

    // The user typing: the text changes without a SetText from the program.
    void Type(int gadget, const QString& text) { texts[gadget] = text; }
    int SetTextCount(int gadget) const {
        return static_cast<int>(log->filter(QStringLiteral("text %1 ").arg(gadget)).size());
    }
    void Log(const QString& entry) { log->append(entry); }

    QMap<int, QString> texts;
    QMap<int, GadgetWords> words;
    QSet<int> shown;
    QMap<int, bool> visibleLog;
    std::vector<std::pair<int, QString>> textLog;
    std::vector<int32_t> textTicks;
    std::vector<int> waits;
    std::deque<ScriptedEvent> events;
    std::function<void()> onWait;
    // The earliest tick at which a worker wakes the main thread, if any.
    std::function<bool(int32_t* at)> nextWake;
    int wokenWaits = 0;
    bool windowShown = true;
    int hides = 0, shows = 0;
    // Shared with other test doubles so that one log shows the order of all calls.
    QStringList ownLog;
    QStringList* log = &ownLog;

private:
    int32_t Now() const { return clock_ ? clock_->Now() : 0; }
    FakeClock* clock_ = nullptr;
};
