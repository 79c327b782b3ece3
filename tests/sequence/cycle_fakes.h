#pragma once
// Scripted probes for the cycle and completion tests, on the fake clock that
// the scripted window moves; a wait ends early where a worker would wake the
// main thread.
#include <QMap>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/mac_text.h"
#include "probes/address.h"
#include "sequence/probe_port.h"
#include "sequence/window_port.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_window.h"

// Hosts answer after `rttMs` an echo sent once they are awake; a one-echo worker
// stays busy for the ping time-out when there is no answer. A watch (repeatMs)
// sends an echo every repeatMs from its start until one is answered or it is
// stopped. Workers that were asked to wake the main thread do so when their
// outcome is written.
class ScriptedProbes : public ProbePort {
public:
    explicit ScriptedProbes(FakeClock& clock) : clock_(clock) {}

    struct Host {
        int32_t awakeFrom = 0;  // tick from which it answers
        int32_t rttMs = 3;
        bool answers = true;
    };

    int StartPingWorker(PingRequest* request) override {
        Ping p{request, request->address.PackedIPv4(), clock_.Now(), ++threads_};
        p.repeatMs = request->repeatMs;
        // A watch keeps its first echo one interval behind the latest echo.
        std::vector<int32_t> sent = EchoTimes();
        if (p.repeatMs > 0 && !sent.empty() && TickPassed(TickAdd(sent.back(), p.repeatMs), p.start))
            p.start = TickAdd(sent.back(), p.repeatMs);
        p.wake = request->wakeMain != 0;
        pings.push_back(p);
        pingLog.push_back(p.address);
        pingTicks.push_back(clock_.Now());
        return p.thread;
    }
    bool StartLifeWatch(const std::shared_ptr<LifeRequest>& request) override {
        if (!linkWatched) return false;
        lifeRequests.push_back(request);
        return true;
    }
    bool IsThreadRunning(int thread) override {
        Update();
        for (const Ping& p : pings) {
            if (p.thread == thread) return Running(p);
        }
        return false;
    }
    void StartHostLookup(const IpAddress& value, bool lookUpName) override {
        const QString address = value.Text();
        if (lookupStarts.contains(address)) return;
        ++hostLookups;
        if (lookUpName) ++nameLookups;
        lookupStarts[address] = clock_.Now();
    }
    bool TakeHostLookup(const IpAddress& value, QString* mac, QString* name) override {
        const QString address = value.Text();
        if (!lookupStarts.contains(address)) return false;
        if (TickElapsed(clock_.Now(), lookupStarts[address]) < lookupMs) return false;
        lookupStarts.remove(address);
        *mac = macs.value(address);
        *name = names.value(address);
        return true;
    }
    TargetRole RoleOfTarget(const IpAddress& address) override {
        ++roleLookups;
        return targetRoles.value(address.Text(), TargetElsewhere);
    }
    AdapterReport CheckAdapter(const QString& pattern) override {
        ++adapterChecks;
        adapterTicks.push_back(clock_.Now());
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
    WakeReport SendWakePacket(const WakeRequest& request) override {
        wakeRequests.push_back(request);
        magicLog.push_back({clock_.Now(), request.mac.Text() + "|" + request.address.Text() + "|" +
                                              QString::number(request.port)});
        WakeReport report;
        report.port = wakeFallbackPort >= 0 ? wakeFallbackPort : request.port;
        if (magicError != 0) {
            report.broadcastError = magicError;
            return report;
        }
        if (onMagic) onMagic();
        report.sent = 1;
        return report;
    }
    RouteDescription DescribeRoute(const IpAddress& value) override {
        ++routeLookups;
        const QString address = value.Text();
        if (routes.contains(address)) return routes.value(address);
        RouteDescription onLink;  // by default every host is on the link
        onLink.found = onLink.onLink = 1;
        onLink.interfaceName = QStringLiteral("eth0");
        onLink.sourceAddress = QStringLiteral("198.51.100.1");
        return onLink;
    }
    MacAddress NeighbourMac(const IpAddress& address) override { return ParseMac(neighbours.value(address.Text())); }

    // A service opens at `openFrom`; before that it refuses, or (silent)
    // lets a try wait until its bound.
    struct Service {
        int32_t openFrom = 0;
        bool silentBefore = false;
    };
    ServiceAnswer StartServiceTry(const IpAddress& value, int port, int32_t boundMs) override {
        const QString address = value.Text();
        serviceTries.push_back({clock_.Now(), address + ":" + QString::number(port)});
        tryAddress_ = address;
        tryStart_ = clock_.Now();
        tryBound_ = boundMs;
        tryOpen_ = true;
        return ServiceWaiting;
    }
    ServiceAnswer PollServiceTry() override {
        if (!tryOpen_) return ServiceNoAnswer;
        const int32_t now = clock_.Now();
        if (!services.contains(tryAddress_)) {
            tryOpen_ = false;
            return ServiceUnreachable;
        }
        const Service service = services.value(tryAddress_);
        ServiceAnswer answer = ServiceWaiting;
        if (!TickPassed(service.openFrom, now)) answer = ServiceAccepted;
        else if (!service.silentBefore) answer = ServiceRefused;
        else if (TickPassed(now, TickAdd(tryStart_, tryBound_))) answer = ServiceNoAnswer;
        if (answer != ServiceWaiting) tryOpen_ = false;
        return answer;
    }
    bool TryOpen() const { return tryOpen_; }
    void EndServiceTry() override {
        if (tryOpen_) ++serviceTriesEnded;
        tryOpen_ = false;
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
    int NameLookupAnswer(int lookup, IpAddress* address) override {
        for (Lookup& l : lookups) {
            if (l.number != lookup || l.forgotten) continue;
            HostName h = hostNames.value(l.name, HostName{QString(), {}, unknownNameAnswerMs});
            if (TickElapsed(clock_.Now(), l.start) < h.answerMs) return 0;
            l.forgotten = true;
            bool known = !h.address.isEmpty() && (!h.from || TickElapsed(l.start, *h.from) >= 0);
            *address = ParseIpAddress(known ? h.address : QString());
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
    MacAddress EthersMac(const QString& nameOrAddress) override {
        ethersLog.push_back(nameOrAddress);
        return ParseMac(ethers.value(nameOrAddress));
    }

    // Writes the outcome of every ping whose answer is due, and counts the
    // signs of life seen so far.
    void Update() {
        const int32_t now = clock_.Now();
        const auto seen = std::count_if(lifeSigns.begin(), lifeSigns.end(), [now](int32_t t) { return !TickPassed(t, now); });
        for (const auto& life : lifeRequests)
            if (life->stop.load() == 0) life->signs.store(static_cast<int32_t>(seen));
        for (Ping& p : pings) {
            if (p.done) continue;
            int32_t at = 0;
            if (p.repeatMs > 0 && p.request->stop.load() != 0) {
                p.request->result.store(-2);
                p.done = true;
                p.endedAt = now;
            } else if (AnswerAt(p, &at) && !TickPassed(at, now)) {
                Host h = hosts.value(p.address);
                const QString frame = frameMacs.value(p.address);
                if (!frame.isEmpty()) p.request->replyMac.store(PackMac(ParseMac(frame).bytes.data()));
                p.request->result.store(h.rttMs == 0 ? 1 : h.rttMs);
                p.done = true;
                p.endedAt = at;
            } else if (p.repeatMs == 0 && !AnswerAt(p, &at) && TickPassed(now, TickAdd(p.start, timeoutMs))) {
                p.request->result.store(-2);
                if (icmpBroken) p.request->icmpUnavailable.store(1);
                p.done = true;
                p.endedAt = TickAdd(p.start, timeoutMs);
            }
        }
    }

    // The first moment from now on at which a waking worker writes its
    // outcome or ends.
    bool NextWake(int32_t* at) {
        Update();
        bool found = false;
        const int32_t now = clock_.Now();
        for (const Ping& p : pings) {
            if (!p.wake) continue;
            int32_t t = 0;
            if (p.done) {
                if (!Running(p)) continue;
                t = TickAdd(p.endedAt, workerExtraBusyMs);
            } else if (!AnswerAt(p, &t)) {
                if (p.repeatMs > 0) continue;  // a watch goes on while no answer comes
                t = TickAdd(p.start, timeoutMs + 1);  // Update ends it once the time-out has passed
            }
            if (TickPassed(now, t)) t = now;
            if (!found || TickPassed(*at, t)) *at = t;
            found = true;
        }
        // A sign of life wakes the main thread too.
        for (int32_t t : lifeSigns) {
            if (lifeRequests.empty() || !TickPassed(t, now)) continue;
            if (!found || TickPassed(*at, t)) *at = t;
            found = true;
        }
        return found;
    }


    // Send times of the echoes the workers sent up to now.
    std::vector<int32_t> EchoTimes() const {
        std::vector<int32_t> times;
        const int32_t now = clock_.Now();
        for (const Ping& p : pings) {
            if (p.repeatMs == 0) {
                times.push_back(p.start);
                continue;
            }
            int32_t last = p.done ? p.endedAt : now;
            int32_t answer = 0;
            if (AnswerAt(p, &answer)) {
                int32_t answered = TickAdd(answer, -hosts.value(p.address).rttMs);
                if (TickPassed(last, answered)) last = answered;
            }
            for (int32_t t = p.start; !TickPassed(t, last); t = TickAdd(t, p.repeatMs)) times.push_back(t);
        }
        std::sort(times.begin(), times.end(), [](int32_t a, int32_t b) { return TickPassed(b, a); });
        return times;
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
    std::vector<int32_t> pingTicks;  // when each worker started
    // The link: watched (the capability was there), the ticks at which the
    // waking host shows itself, and the MAC each address's replies come from.
    bool linkWatched = false;
    std::vector<int32_t> lifeSigns;
    std::vector<std::shared_ptr<LifeRequest>> lifeRequests;
    QMap<uint32_t, QString> frameMacs;
    int magicError = 0;  // the errno of a broadcast that went out nowhere
    std::function<void()> onMagic;
    bool adapterMatches = true;
    int adapterAnswer = 0;  // an AdapterAnswer that overrides adapterMatches
    QString adapterInfo;
    QMap<QString, TargetRole> targetRoles;
    int roleLookups = 0;
    bool icmpBroken = false;
    int32_t timeoutMs = 400;
    int32_t workerExtraBusyMs = 0;  // keeps a worker alive past its answer
    int32_t lookupMs = 0;           // how long a host look-up takes
    QMap<QString, int32_t> lookupStarts;
    int hostLookups = 0, nameLookups = 0, adapterChecks = 0;
    std::vector<int32_t> adapterTicks;
    std::vector<WakeRequest> wakeRequests;
    int wakeFallbackPort = -1;  // the port the packet went to instead of the asked one
    QMap<QString, RouteDescription> routes;
    QMap<QString, QString> neighbours;
    QMap<QString, Service> services;
    std::vector<std::pair<int32_t, QString>> serviceTries;
    int routeLookups = 0, serviceTriesEnded = 0;

private:
    struct Ping {
        PingRequest* request;
        uint32_t address;
        int32_t start;
        int thread;
        int32_t repeatMs = 0;
        bool wake = false;
        bool done = false;
        int32_t endedAt = 0;
    };
    // When the answer comes back, if one does: a one-echo worker's to its only
    // echo, a watch's to its first echo sent once the host is awake.
    bool AnswerAt(const Ping& p, int32_t* at) const {
        Host h = hosts.value(p.address, Host{0, 0, false});
        if (!h.answers) return false;
        int32_t sent = p.start;
        if (p.repeatMs > 0) {
            while (TickPassed(h.awakeFrom, sent)) sent = TickAdd(sent, p.repeatMs);
        } else if (TickPassed(h.awakeFrom, sent)) {
            return false;
        }
        *at = TickAdd(sent, h.rttMs);
        return true;
    }
    bool Running(const Ping& p) const {
        if (p.done) return TickPassed(TickAdd(p.endedAt, workerExtraBusyMs), clock_.Now());
        return true;
    }
    int32_t busyMs(const Ping& p) const {
        int32_t end = p.done ? p.endedAt : clock_.Now();
        return TickElapsed(end, p.start) + workerExtraBusyMs;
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
    QString tryAddress_;
    int32_t tryStart_ = 0, tryBound_ = 0;
    bool tryOpen_ = false;

public:
    std::vector<Ping> pings;
};
