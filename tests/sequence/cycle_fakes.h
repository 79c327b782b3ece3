#pragma once
// A scripted window and scripted probes for the cycle and completion tests. The
// window's WaitEvent moves the fake clock, so a whole run takes microseconds.
#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "probes/address.h"
#include "sequence/probe_port.h"
#include "tests/support/fake_clock.h"
#include "sequence/window_port.h"

struct ScriptedEvent {
    int32_t at;  // fake tick at which the event arrives
    WindowEvent event;
};

class ScriptedWindow : public WindowPort {
public:
    explicit ScriptedWindow(FakeClock& clock, bool hasHistoryLed = false)
        : hasHistoryLed(hasHistoryLed), clock_(clock) {}

    void SetLed(int gadget, int image) override {
        if (gadget == LedHistory && !hasHistoryLed) return;
        leds[gadget] = image;
        ledLog.push_back({gadget, image});
    }
    int LedShows(int gadget, int image) override {
        return leds.contains(gadget) ? leds[gadget] == image : image == LedWhite;
    }
    void SetText(int gadget, const QString& text) override {
        texts[gadget] = text;
        textLog.push_back({gadget, text});
    }
    QString GetText(int gadget) override { return texts.value(gadget); }
    void SetProgress(int value) override { progressLog.push_back(value); }
    void SetVisible(int gadget, bool visible) override { visibleLog[gadget] = visible; }
    void HideWindow() override { ++hides; }
    void ShowWindow() override { ++shows; }

    WindowEvent WaitEvent(int timeoutMs) override {
        waits.push_back(timeoutMs);
        int32_t end = TickAdd(clock_.Now(), timeoutMs);
        WindowEvent ev;
        if (!events.empty() && !TickPassed(events.front().at, end)) {
            if (TickPassed(events.front().at, clock_.Now())) clock_.Set(events.front().at);
            ev = events.front().event;
            events.pop_front();
        } else {
            clock_.Set(end);
        }
        if (onWait) onWait();
        // A run that never ends is a test failure, not a hang.
        if (waits.size() > 200000) ev = WindowEvent{EventClose, 0};
        return ev;
    }

    void Push(int32_t at, EventKind kind, int gadget = 0) { events.push_back({at, {kind, gadget}}); }

    QMap<int, int> leds;
    QMap<int, QString> texts;
    QMap<int, bool> visibleLog;
    std::vector<std::pair<int, int>> ledLog;
    std::vector<std::pair<int, QString>> textLog;
    std::vector<int> progressLog;
    std::vector<int> waits;
    std::deque<ScriptedEvent> events;
    std::function<void()> onWait;
    int hides = 0, shows = 0;
    bool hasHistoryLed;  // the run layout has a history LED only with the history on

private:
    FakeClock& clock_;
};

// Hosts answer after `rttMs` from the moment they are awake; the worker stays
// busy for the ping time-out when there is no answer.
class ScriptedProbes : public ProbePort {
public:
    explicit ScriptedProbes(FakeClock& clock) : clock_(clock) {}

    struct Host {
        int32_t awakeFrom = 0;  // tick from which it answers
        int32_t rttMs = 3;
        bool answers = true;
    };

    int StartPingWorker(PingRequest* request) override {
        Ping p{request, request->address, clock_.Now(), ++threads_};
        pings.push_back(p);
        pingLog.push_back(request->address);
        return p.thread;
    }
    bool IsThreadRunning(int thread) override {
        Update();
        for (const Ping& p : pings) {
            if (p.thread == thread) return !TickPassed(clock_.Now(), TickAdd(p.start, busyMs(p)));
        }
        return false;
    }
    int SendMagicPacket(const QString& mac, const QString& address, int port, QString* reason) override {
        magicLog.push_back({clock_.Now(), mac + "|" + address + "|" + QString::number(port)});
        if (!magicFailure.isEmpty()) {
            if (reason) *reason = magicFailure;
            return 0;
        }
        if (onMagic) onMagic();
        return 1;
    }
    QString ArpLookupMac(const QString& address) override {
        ++arpLookups;
        return macs.value(address);
    }
    QString ReverseLookupName(const QString& address) override {
        ++nameLookups;
        return names.value(address);
    }
    AdapterReport CheckAdapter(const QString& pattern) override {
        ++adapterChecks;
        AdapterReport report;
        report.infoText = adapterInfo;
        if (adapterAnswer != 0)
            report.answer = static_cast<AdapterAnswer>(adapterAnswer);
        else if (pattern.isEmpty())
            report.answer = AdapterAnswerNoPattern;
        else
            report.answer = adapterMatches ? AdapterAnswerMatched : AdapterAnswerNoMatch;
        return report;
    }

    // Writes the outcome of every ping whose answer is due.
    void Update() {
        for (Ping& p : pings) {
            if (p.done) continue;
            Host h = hosts.value(p.address, Host{0, 0, false});
            bool answers = h.answers && !TickPassed(h.awakeFrom, p.start);
            int32_t now = clock_.Now();
            if (answers && !TickPassed(TickAdd(p.start, h.rttMs), now)) {
                p.request->result.store(h.rttMs == 0 ? 1 : h.rttMs);
                p.done = true;
            } else if (!answers && TickPassed(now, TickAdd(p.start, timeoutMs))) {
                p.request->result.store(-2);
                if (icmpBroken) p.request->icmpUnavailable.store(1);
                p.done = true;
            }
        }
    }

    QMap<uint32_t, Host> hosts;
    QMap<QString, QString> macs, names;
    std::vector<std::pair<int32_t, QString>> magicLog;
    std::vector<uint32_t> pingLog;
    QString magicFailure;
    std::function<void()> onMagic;
    bool adapterMatches = true;
    int adapterAnswer = 0;  // an AdapterAnswer that overrides adapterMatches
    QString adapterInfo;
    bool icmpBroken = false;
    int32_t timeoutMs = 400;
    int32_t workerExtraBusyMs = 0;  // keeps a worker alive past its answer
    int arpLookups = 0, nameLookups = 0, adapterChecks = 0;

private:
    struct Ping {
        PingRequest* request;
        uint32_t address;
        int32_t start;
        int thread;
        bool done = false;
    };
    int32_t busyMs(const Ping& p) const {
        Host h = hosts.value(p.address, Host{0, 0, false});
        bool answers = h.answers && !TickPassed(h.awakeFrom, p.start);
        return (answers ? h.rttMs : timeoutMs) + workerExtraBusyMs;
    }
    FakeClock& clock_;
    int threads_ = 0;

public:
    std::vector<Ping> pings;
};
