#include "sequence/check_cycle.h"

#include <QStringList>

#include "common/mac_text.h"
#include "common/number_text.h"
#include "common/numbers.h"
#include "common/tick.h"
#include "history/wake_class.h"
#include "probes/address.h"
#include "probes/ping_worker.h"
#include "sequence/probe_port.h"
#include "sequence/window_port.h"

namespace {

struct PingStage {
    const QString& address;
    int led;
    int info;
    QString& shownAddress;
    QString& mac;
    QString& name;
};

PingStage StageTargets(CycleContext& ctx) {
    CycleState& st = ctx.state;
    if (st.stage == StageRouter) {
        return {ctx.settings.routerAddress, LedRouter, InfoRouter, st.shownRouterAddress,
                st.routerMac, st.routerName};
    }
    return {ctx.settings.serverAddress, LedServer, InfoServer, st.shownServerAddress,
            st.discoveredServerMac, st.serverName};
}

// What the server text shows instead of nothing while the server has not
// answered: problems the user can cure and no retry will.
QString ServerNotice(CycleContext& ctx, const QString& targetProblem, const QString& magicProblem) {
    QStringList notice;
    if (!targetProblem.isEmpty()) notice.append(targetProblem);
    if (ctx.state.pingRequest.icmpUnavailable.load(std::memory_order_acquire)) {
        notice.append(IcmpUnavailableAdvice());
    }
    if (!magicProblem.isEmpty()) notice.append(magicProblem);
    return notice.join(QStringLiteral("\r\n"));
}

int PredictionLed(PredictionState state) {
    switch (state) {
        case PredictionWarm: return LedGreen;
        case PredictionCold: return LedYellow;
        case PredictionLate: return LedRed;
        default: return LedCyan;
    }
}

class Cycle {
public:
    explicit Cycle(CycleContext& ctx) : ctx_(ctx), s_(ctx.settings), st_(ctx.state) {}

    void Run() {
        st_.stage = StageAdapter;
        for (;;) {
            if (s_.configMode && ctx_.composeCommandLine) ctx_.composeCommandLine();
            RunStep();
            st_.deadline = TickAdd(TickNow(), s_.retryMs);
            WaitLoop();
            if (st_.stepState == StepPending && st_.stage != StageQuit) FailPendingPing();
            Advance();
            if (st_.stage == StageDone || st_.stage == StageQuit) return;
        }
    }

private:
    void RunStep() {
        switch (st_.stage) {
            case StageAdapter:
                st_.stepState = StepFailed;
                st_.infoText.clear();
                st_.stepState = ShowAdapter(ctx_.probes.CheckAdapter(s_.adapterPattern));
                break;
            case StageRouter:
            case StageServer:
                StartPing();
                break;
            case StageWake:
                SendWake();
                break;
            default:
                break;
        }
    }

    // InfoAdapter is written only when its text changed; the LED every pass.
    StepState ShowAdapter(const AdapterReport& report) {
        if (report.infoText != st_.shownAdapterInfo) {
            st_.shownAdapterInfo = report.infoText;
            ctx_.window.SetText(InfoAdapter, report.infoText);
        }
        switch (report.answer) {
            case AdapterAnswerNoPattern:
                ctx_.window.SetLed(LedAdapter, LedWhite);
                return StepSkipped;
            case AdapterAnswerBadPattern:
                ctx_.window.SetLed(LedAdapter, LedYellow);
                return StepSkipped;
            case AdapterAnswerMatched:
                ctx_.window.SetLed(LedAdapter, LedGreen);
                return StepPassed;
            case AdapterAnswerNoMatch:
                break;
        }
        ctx_.window.SetLed(LedAdapter, LedRed);
        return StepFailed;
    }

    void StartPing() {
        PingStage t = StageTargets(ctx_);
        if (ctx_.probes.IsThreadRunning(st_.pingThread)) {
            // The last echo has not come back yet; this pass fails without a new one.
            st_.stepState = StepFailed;
        } else if (IsValidIPv4(t.address)) {
            if (st_.stage == StageServer) NoteServerRole(t.address);
            st_.pingRequest.address = PackIPv4(t.address);
            st_.pingRequest.timeoutMs = s_.pingTimeoutMs;
            st_.pingRequest.result.store(0, std::memory_order_release);
            st_.pingThread = ctx_.probes.StartPingWorker(&st_.pingRequest);
            st_.stepState = StepPending;
        } else {
            if (st_.stage == StageServer) targetProblem_.clear();
            st_.stepState = StepSkipped;
            ctx_.window.SetLed(t.led, t.address.isEmpty() ? LedWhite : LedYellow);
        }
    }

    // The LED rules stay as they are (this machine answers, a broadcast does
    // not), but the user learns why such a server can never be the one to wake.
    void NoteServerRole(const QString& address) {
        targetProblem_ = TargetProblemText(address, ctx_.probes.RoleOfTarget(address));
        if (targetProblem_.isEmpty()) return;
        Report(targetProblem_);
        if (!ctx_.window.LedShows(LedServer, LedGreen)) {
            ctx_.window.SetText(InfoServer, ServerNotice(ctx_, targetProblem_, magicProblem_));
        }
    }

    void SendWake() {
        // Anything but six hex pairs would wake another machine, or none at all.
        magicProblem_ = MacProblemText(s_.macAddress);
        if (magicProblem_.isEmpty()) {
            QString reason;
            int sent = ctx_.probes.SendMagicPacket(NormalisedMac(s_.macAddress),
                                                   QStringLiteral("255.255.255.255"), 0, &reason);
            magicProblem_ = sent ? QString() : reason;
            st_.stepState = StepPassed;  // the wake step passes whether or not the packet left
        } else {
            st_.stepState = StepSkipped;
        }
        if (!magicProblem_.isEmpty()) {
            Report(magicProblem_);
            if (!ctx_.window.LedShows(LedServer, LedGreen)) {
                ctx_.window.SetText(InfoServer, ServerNotice(ctx_, targetProblem_, magicProblem_));
            }
        }
    }

    void TakePingAnswer() {
        int32_t rtt = st_.pingRequest.result.load(std::memory_order_acquire);
        if (st_.stepState != StepPending || rtt <= 0) return;
        PingStage t = StageTargets(ctx_);
        ctx_.window.SetLed(t.led, LedGreen);
        if (t.address != t.shownAddress) {
            if (s_.configMode || s_.slowMode) {
                t.mac = ctx_.probes.ArpLookupMac(t.address);
                t.name = ctx_.probes.ReverseLookupName(t.address);
                if (TrimSpaces(t.name).isEmpty()) t.name = QStringLiteral("unresolved");
                t.shownAddress = t.address;
                st_.infoText = LongPingText(t.name, t.address, rtt, t.mac);
            } else {
                st_.infoText = ShortPingText(rtt);
            }
            if (st_.stage == StageServer && !targetProblem_.isEmpty()) {
                st_.infoText = st_.infoText.section(QStringLiteral("\r\n"), 0, 0) +
                               QStringLiteral("\r\n") + targetProblem_;
            }
            ctx_.window.SetText(t.info, st_.infoText);
        }
        st_.stepState = StepPassed;
    }

    void WaitLoop() {
        for (;;) {
            TakePingAnswer();
            int32_t wait = s_.historyOn ? s_.retryMs / 8 : s_.retryMs / 4;
            WindowEvent ev = ctx_.window.WaitEvent(wait);
            if (!s_.configMode) UpdateProgress();
            if (ev.kind == EventGadget) {
                if (ctx_.handleGadgetEvent) ctx_.handleGadgetEvent(ev.gadget);
            } else if (ev.kind == EventShortcut || ev.kind == EventClose) {
                st_.stage = StageQuit;
            }
            if (st_.stage == StageQuit) return;
            if (TickPassed(TickNow(), st_.deadline)) return;
            if (st_.stepState == StepPassed && s_.slowMode == 0) return;
            if (st_.stepState == StepSkipped) return;
        }
    }

    void UpdateProgress() {
        if (s_.historyOn && PredictionApplies(ctx_.stats) && ctx_.updatePrediction) {
            const PredictionStep step = ctx_.updatePrediction();
            if (step.steppedTo != PredictionNone) ctx_.window.SetLed(LedHistory, PredictionLed(step.steppedTo));
            st_.progress = step.bar;
        } else {
            st_.progress = LargerOf(st_.progress, 200 * static_cast<int32_t>(st_.stage));
        }
        ctx_.window.SetProgress(st_.progress);
    }

    void FailPendingPing() {
        PingStage t = StageTargets(ctx_);
        ctx_.window.SetLed(t.led, LedRed);
        t.shownAddress.clear();
        QString text;
        if (st_.stage == StageServer) {
            text = ServerNotice(ctx_, targetProblem_, magicProblem_);
            if (st_.pingRequest.icmpUnavailable.load(std::memory_order_acquire)) {
                Report(IcmpUnavailableAdvice());
            }
        }
        ctx_.window.SetText(t.info, text);
        st_.stepState = StepFailed;
    }

    void Advance() {
        switch (st_.stage) {
            case StageAdapter: st_.stage = StageRouter; break;
            case StageRouter: st_.stage = StageWake; break;
            case StageWake: st_.stage = StageServer; break;
            case StageServer:
                if (s_.configMode || st_.stepState == StepFailed) {
                    st_.stage = StageAdapter;
                    s_.slowMode = 1;
                } else if (s_.requireAll && (ctx_.window.LedShows(LedAdapter, LedRed) ||
                                             ctx_.window.LedShows(LedRouter, LedRed))) {
                    st_.stage = StageServer;
                } else {
                    st_.stage = StageDone;
                }
                break;
            default: break;
        }
    }

    // Each distinct problem is told once, not on every pass.
    void Report(const QString& text) {
        if (text.isEmpty() || reported_.contains(text)) return;
        reported_.append(text);
        if (ctx_.reportProblem) ctx_.reportProblem(text);
    }

    CycleContext& ctx_;
    Settings& s_;
    CycleState& st_;
    QString magicProblem_;
    QString targetProblem_;  // why the server's address cannot be another host
    QStringList reported_;
};

}  // namespace

QString LongPingText(const QString& name, const QString& address, int32_t rttMs, const QString& mac) {
    return name + QStringLiteral(" ") + address + QStringLiteral(" ping ") + QString::number(rttMs) +
           QStringLiteral("\r\n1 - ") + address + QStringLiteral(" - ") + mac;
}

QString ShortPingText(int32_t rttMs) { return QStringLiteral("ping ") + QString::number(rttMs); }

QString TargetProblemText(const QString& address, TargetRole role) {
    switch (role) {
        case TargetThisMachine: return address + QStringLiteral(" is this machine");
        case TargetBroadcast: return address + QStringLiteral(" is a broadcast address");
        case TargetElsewhere: break;
    }
    return QString();
}

QString MacProblemText(const QString& mac) {
    if (IsValidMac(mac)) return QString();
    if (mac.isEmpty()) return QStringLiteral("no MAC address: no magic packet is sent");
    return QStringLiteral("mac '") + mac +
           QStringLiteral("' is not a MAC address: six pairs of hex digits");
}

void RunCheckCycle(CycleContext& ctx) {
    Cycle cycle(ctx);
    cycle.Run();
}
