#pragma once
// Scripted probes for the cycle and completion tests, on the fake clock that
// the scripted window moves.
#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "probes/address.h"
#include "sequence/probe_port.h"
#include "sequence/window_port.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_window.h"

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
    TargetRole RoleOfTarget(const QString& address) override {
        ++roleLookups;
        return targetRoles.value(address, TargetElsewhere);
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

    // A name answers `answerMs` after a lookup starts: with `address` when the
    // lookup started at or after the tick `from` (always when not given), else
    // with nothing (not yet known).
    struct HostName {
        QString address;
        std::optional<int32_t> from;
        int32_t answerMs = 0;
    };
    int StartNameLookup(const QString& name) override {
        if (lookupsRefused) return 0;
        nameLookupLog.push_back(name);
        lookups.push_back({name, clock_.Now(), ++lookupNumbers_, false});
        return lookupNumbers_;
    }
    int NameLookupAnswer(int lookup, QString* address) override {
        for (Lookup& l : lookups) {
            if (l.number != lookup || l.forgotten) continue;
            HostName h = hostNames.value(l.name, HostName{QString(), {}, unknownNameAnswerMs});
            if (TickElapsed(clock_.Now(), l.start) < h.answerMs) return 0;
            l.forgotten = true;
            bool known = !h.address.isEmpty() && (!h.from || TickElapsed(l.start, *h.from) >= 0);
            *address = known ? h.address : QString();
            return 1;
        }
        return -1;
    }
    void DropNameLookup(int lookup) override {
        for (Lookup& l : lookups) {
            if (l.number == lookup && !l.forgotten) {
                l.forgotten = true;
                ++droppedLookups;
            }
        }
    }
    QString EthersMac(const QString& nameOrAddress) override {
        ethersLog.push_back(nameOrAddress);
        return ethers.value(nameOrAddress);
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
    QMap<QString, HostName> hostNames;  // forward lookups
    QMap<QString, QString> ethers;      // /etc/ethers: name or address -> MAC
    int32_t unknownNameAnswerMs = 0;
    bool lookupsRefused = false;
    std::vector<QString> nameLookupLog, ethersLog;
    int droppedLookups = 0;
    std::vector<std::pair<int32_t, QString>> magicLog;
    std::vector<uint32_t> pingLog;
    QString magicFailure;
    std::function<void()> onMagic;
    bool adapterMatches = true;
    int adapterAnswer = 0;  // an AdapterAnswer that overrides adapterMatches
    QString adapterInfo;
    QMap<QString, TargetRole> targetRoles;
    int roleLookups = 0;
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
    struct Lookup {
        QString name;
        int32_t start;
        int number;
        bool forgotten;
    };
    std::vector<Lookup> lookups;
    FakeClock& clock_;
    int threads_ = 0;
    int lookupNumbers_ = 0;

public:
    std::vector<Ping> pings;
};
