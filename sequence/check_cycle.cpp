#include "sequence/check_cycle.h"

#include <QMap>
#include <QStringList>

#include "common/mac_text.h"
#include "common/number_text.h"
#include "common/numbers.h"
#include "common/tick.h"
#include "history/wake_class.h"
#include "probes/address.h"
#include "probes/ping_worker.h"
#include "sequence/cycle_words.h"
#include "sequence/led_words.h"
#include "sequence/long_texts.h"
#include "sequence/probe_port.h"
#include "sequence/server_checks.h"
#include "sequence/server_step.h"
#include "sequence/wait_rule.h"
#include "sequence/window_port.h"

namespace {

struct PingStage {
    const QString& address;  // as typed: a dotted address or a host name
    int led;
    int info;
    QString& shownAddress;
    QString& mac;
    QString& name;
    QString& target;  // the dotted address that is pinged
    QString role;
};

PingStage StageTargets(CycleContext& ctx) {
    CycleState& st = ctx.state;
    if (st.stage == StageRouter) {
        return {ctx.settings.routerAddress, LedRouter, InfoRouter, st.shownRouterAddress,
                st.routerMac, st.routerName, st.routerTarget, QStringLiteral("router")};
    }
    return {ctx.settings.serverAddress, LedServer, InfoServer, st.shownServerAddress,
            st.discoveredServerMac, st.serverName, st.serverTarget, QStringLiteral("server")};
}

// A host-name lookup of the router or the server stage. One that is still
// running when its stage begins again is waited for instead of starting
// another, so a slow name service never collects threads.
struct NameLookup {
    int number = 0;
    QString name;
};

class Cycle {
public:
    explicit Cycle(CycleContext& ctx)
        : ctx_(ctx), s_(ctx.settings), st_(ctx.state), serverStep_(ServerStepHooks()) {}

    void Run() {
        st_.stage = StageAdapter;
        for (;;) {
            if (s_.configMode && ctx_.composeCommandLine) ctx_.composeCommandLine();
            RunStep();
            if (!StageEndsCycle(st_.stage)) {
                st_.deadline = TickAdd(TickNow(), s_.retryMs);
                WaitLoop();
                // A stage that the server's answer cut short leaves its ping undecided.
                if (st_.stepState == StepPending && !StageEndsCycle(st_.stage) && !serverAnswered_)
                    FailPendingPing();
                Advance();
            }
            if (StageEndsCycle(st_.stage)) break;
        }
        if (Quick()) st_.watchRequest.stop.store(1);
        if (s_.servicePort > 0) ctx_.probes.EndServiceTry();  // a quit may leave one waiting
        for (NameLookup* lookup : {&routerLookup_, &serverLookup_}) {
            if (lookup->number != 0) ctx_.probes.DropNameLookup(lookup->number);
        }
    }

private:
    bool Quick() const { return s_.quickMode != 0; }

    void RunStep() {
        switch (st_.stage) {
            case StageAdapter:
                st_.stepState = StepFailed;
                st_.infoText.clear();
                st_.stepState = ShowAdapter(ctx_.probes.CheckAdapter(s_.adapterPattern));
                if (s_.configMode) ShowRoute();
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
    // A pattern that is not valid says so above the address list.
    StepState ShowAdapter(const AdapterReport& report) {
        QString text = report.infoText;
        if (report.answer == AdapterAnswerBadPattern) {
            const QString problem = BadPatternWords(s_.adapterPattern);
            Report(problem);
            text = problem + QStringLiteral("\r\n") + text;
        }
        if (text != st_.shownAdapterInfo) {
            st_.shownAdapterInfo = text;
            ctx_.window.SetText(InfoAdapter, text);
        }
        const QString subject = LedSubject(LedAdapter, {});
        switch (report.answer) {
            case AdapterAnswerNoPattern:
                ShowLed(ctx_.window, LedAdapter, LedWhite, subject, {});
                return StepSkipped;
            case AdapterAnswerBadPattern:
                ShowLed(ctx_.window, LedAdapter, LedYellow, subject, BadPatternWords(s_.adapterPattern));
                return StepSkipped;
            case AdapterAnswerMatched:
                ShowLed(ctx_.window, LedAdapter, LedGreen, subject, AdapterMatchWords(s_.adapterPattern));
                return StepPassed;
            case AdapterAnswerNoMatch:
                break;
        }
        ShowLed(ctx_.window, LedAdapter, LedRed, subject, NoAdapterMatchWords(s_.adapterPattern));
        return StepFailed;
    }

    void StartPing() {
        PingStage t = StageTargets(ctx_);
        resolving_ = false;
        if (Quick() && st_.stage == StageServer && TakeOverWatch()) {
            serverStep_.Begin(st_.serverTarget, s_.retryMs, wokenMac_);
            return;
        }
        if (ctx_.probes.IsThreadRunning(st_.pingThread) ||
            (st_.stage == StageServer && ctx_.probes.IsThreadRunning(st_.watchThread))) {
            // The last echo has not come back yet (or a watch is still ending);
            // this pass fails without a new one.
            st_.stepState = StepFailed;
        } else if (IsValidIPv4(t.address)) {
            t.target = t.address;
            Ping(t.target);
        } else if (IsValidHostName(t.address)) {
            StartNameLookup(t);
        } else {
            t.target.clear();
            if (st_.stage == StageServer) st_.targetProblem.clear();
            st_.stepState = StepSkipped;
            ShowSkipReason(t);
        }
    }

    // Quick: the server is probed by a watch that outlives its stage, so it is
    // also probed while the other stages run; and every answer wakes the wait,
    // so a passed stage ends at once.
    void Ping(const QString& address) {
        if (st_.stage == StageServer) NoteServerRole(address);
        if (Quick() && st_.stage == StageServer) {
            st_.watchThread = StartWorker(st_.watchRequest, PackIPv4(address), kQuickEchoMs, true);
        } else {
            st_.pingThread = StartWorker(st_.pingRequest, PackIPv4(address), 0, Quick());
        }
        st_.stepState = StepPending;
        if (st_.stage == StageServer) serverStep_.Begin(address, s_.retryMs, wokenMac_);
    }

    // The main thread writes the request only while no worker uses it.
    int StartWorker(PingRequest& r, uint32_t address, int32_t repeatMs, bool wakeMain) {
        r.address = address;
        r.timeoutMs = s_.pingTimeoutMs;
        r.repeatMs = repeatMs;
        r.wakeMain = wakeMain ? 1 : 0;
        r.stop.store(0);
        r.result.store(0, std::memory_order_release);
        return ctx_.probes.StartPingWorker(&r);
    }

    // Quick: a server stage takes over the watch that still probes the
    // server's address, or has an answer not yet taken. A watch for another
    // address (the field was edited) is stopped.
    bool TakeOverWatch() {
        PingRequest& w = st_.watchRequest;
        const uint32_t target = ServerTargetValue();
        if (WatchServes(target) &&
            (ctx_.probes.IsThreadRunning(st_.watchThread) || w.result.load() > 0)) {
            st_.stepState = StepPending;
            return true;
        }
        if (w.address != target) w.stop.store(1);
        return false;
    }

    // The address behind the server field as it was last pinged, packed; 0 for none.
    uint32_t ServerTargetValue() const {
        return IsValidIPv4(st_.serverTarget) ? PackIPv4(st_.serverTarget) : 0;
    }

    // The watch probes `target` and its answer, if any, has not been taken.
    bool WatchServes(uint32_t target) const {
        return target != 0 && st_.watchRequest.address == target && st_.watchRequest.stop.load() == 0;
    }

    // Quick: the watch has an answer while another stage runs.
    bool ServerAnsweredMeanwhile() const {
        if (!Quick() || st_.stage == StageServer) return false;
        return WatchServes(ServerTargetValue()) && st_.watchRequest.result.load() > 0;
    }

    PingRequest& StageRequest() {
        return Quick() && st_.stage == StageServer ? st_.watchRequest : st_.pingRequest;
    }

    // The LED rules stay as they are (this machine answers, a broadcast does
    // not), but the user learns why such a server can never be the one to wake.
    void NoteServerRole(const QString& address) {
        st_.targetProblem = TargetProblemText(address, ctx_.probes.RoleOfTarget(address));
        if (st_.targetProblem.isEmpty()) return;
        Report(st_.targetProblem);
        if (!ctx_.window.LedShows(LedServer, LedGreen)) ShowInfo(InfoServer, serverLead_);
    }

    // White or yellow says little on its own: the text says why. No router
    // is no problem; no server leaves nothing to wait for.
    void ShowSkipReason(const PingStage& t) {
        const bool needed = !t.address.isEmpty() || t.info == InfoServer;
        const QString info = !needed ? QString() : t.address.isEmpty() ? NoServerWords() : BadAddressInfo(t.address);
        ShowStageLed(t, t.address.isEmpty() ? LedWhite : LedYellow, info);
        if (!needed) return;
        Report(t.address.isEmpty() ? NoServerWords() : BadAddressWords(t.role, t.address));
        ShowInfo(t.info, info);
    }

    void ShowStageLed(const PingStage& t, int image, const QString& detail) {
        ShowLed(ctx_.window, t.led, image, LedSubject(t.led, t.address, t.target), detail);
    }

    NameLookup& LookupOfStage() { return st_.stage == StageRouter ? routerLookup_ : serverLookup_; }

    // The step is pending until the name and then the echo have answered.
    // A lookup of the last stage that is still running, or has answered
    // since, is taken up (a slow name service would otherwise never finish
    // one); else the name is looked up afresh, so a changed address is followed.
    void StartNameLookup(const PingStage& t) {
        NameLookup& lookup = LookupOfStage();
        if (lookup.number != 0 && lookup.name != t.address) {
            ctx_.probes.DropNameLookup(lookup.number);
            lookup.number = 0;
        }
        if (lookup.number == 0) {
            lookup.number = ctx_.probes.StartNameLookup(t.address);
            lookup.name = t.address;
        }
        if (lookup.number == 0) {
            NameNotResolved(t);
            return;
        }
        st_.stepState = StepPending;
        resolving_ = true;
    }

    void TakeNameAnswer() {
        if (!resolving_) return;
        NameLookup& lookup = LookupOfStage();
        QString address;
        int answer = ctx_.probes.NameLookupAnswer(lookup.number, &address);
        if (answer == 0) return;
        lookup.number = 0;
        resolving_ = false;
        PingStage t = StageTargets(ctx_);
        if (answer < 0 || !IsValidIPv4(address)) {
            NameNotResolved(t);
            return;
        }
        t.target = address;
        Ping(address);  // no worker runs: none did when the stage began
    }

    // A sleeping host's mDNS name resolves only once it is awake, so this
    // is a failed step that is tried again, not an invalid entry.
    void NameNotResolved(const PingStage& t) {
        resolving_ = false;
        t.target.clear();
        t.shownAddress.clear();
        ShowStageLed(t, LedRed, UnresolvedInfo(t.address));
        ShowInfo(t.info, UnresolvedInfo(t.address));
        Report(UnresolvedWords(t.role, t.address));
        st_.stepState = StepFailed;
    }

    void SendWake() {
        // The packet leaves the way the server lies (for a name: where it last resolved to).
        if (IsValidIPv4(s_.serverAddress)) st_.serverTarget = s_.serverAddress;
        // Without a MAC to wake (none typed or in /etc/ethers) or with a bad password, nothing goes out.
        const bool sent = SendMagic();
        st_.stepState = magicSent_ ? StepPassed : StepSkipped;  // passed whether or not the packet left
        // With `status` a script is told at once instead of waiting for a cure that cannot come.
        if (st_.stepState == StepPassed && !sent && s_.exitStatus) st_.stage = StageIncurable;
    }

    // True when the packet left. magicSent_ tells whether there was one to send.
    bool SendMagic() {
        const QString mac = WakeMac();
        bool sent = false;
        // A password that is no password sends nothing, like a MAC that is no MAC.
        const WakeRequest request = magicProblem_.isEmpty() ? WakeOrder(s_, mac, &magicProblem_) : WakeRequest();
        magicSent_ = magicProblem_.isEmpty();
        wokenMac_.clear();
        if (magicSent_) {
            const WakeReport report = ctx_.probes.SendWakePacket(request);
            sent = report.sent != 0;
            magicProblem_ = sent ? QString() : report.reason;
            Report(report.notice);
            if (sent) wokenMac_ = mac;
            lastMagicTick_ = TickNow();
        }
        if (!magicProblem_.isEmpty()) Report(magicProblem_);
        if ((!magicProblem_.isEmpty() || !ethersNote_.isEmpty()) && !ctx_.window.LedShows(LedServer, LedGreen)) {
            ShowInfo(InfoServer, serverLead_);
        }
        return sent;
    }

    // Quick: ms until the next magic packet is due (at least one per retry
    // period, whatever the stages take), or -1 when none is.
    int32_t MagicDueInMs() const {
        if (!Quick() || !magicSent_) return -1;
        return LargerOf(0, s_.retryMs - TickElapsed(TickNow(), lastMagicTick_));
    }

    void SendMagicWhenDue() {
        if (MagicDueInMs() != 0) return;
        if (!SendMagic() && magicSent_ && s_.exitStatus) st_.stage = StageIncurable;
    }

    // The MAC to wake: the text itself when it is a MAC, else its entry in
    // /etc/ethers; with no MAC given, the server's entry there (by name or
    // address). When there is none, magicProblem_ says why.
    QString WakeMac() {
        const QString& mac = s_.macAddress;
        ethersNote_.clear();
        magicProblem_.clear();
        if (IsNoDeviceMac(mac)) {
            magicProblem_ = MacProblemText(mac);
            return QString();
        }
        if (IsValidMac(mac)) return NormalisedMac(mac);
        QString found;
        QString source = mac;
        if (!mac.isEmpty()) {
            if (IsValidHostName(mac)) found = EthersMacOf(mac);
        } else if (!s_.serverAddress.isEmpty()) {
            source = s_.serverAddress;
            if (IsValidIPv4(source) || IsValidHostName(source)) found = EthersMacOf(source);
            if (found.isEmpty() && !st_.serverTarget.isEmpty() && st_.serverTarget != source)
                found = EthersMacOf(st_.serverTarget);
        }
        if (found.isEmpty()) {
            magicProblem_ = MacProblemText(mac);
            return QString();
        }
        if (IsNoDeviceMac(found)) {
            magicProblem_ = MacProblemText(found);
            return QString();
        }
        ethersNote_ = EthersMacInfo(found, source);
        Report(QStringLiteral("server ") + s_.serverAddress + QStringLiteral(": ") + ethersNote_);
        return found;
    }

    // /etc/ethers hardly changes during a run: each text is looked up once.
    QString EthersMacOf(const QString& text) {
        auto known = ethersMacs_.constFind(text);
        if (known != ethersMacs_.constEnd()) return known.value();
        const QString mac = ctx_.probes.EthersMac(text);
        ethersMacs_.insert(text, mac);
        return mac;
    }

    void TakePingAnswer() {
        PingRequest& r = StageRequest();
        int32_t rtt = r.result.load(std::memory_order_acquire);
        if (st_.stepState != StepPending || resolving_) return;
        if (&r == &st_.watchRequest && rtt > 0) r.stop.store(1);  // taken: a later stage starts a new watch
        if (st_.stage == StageServer && serverStep_.Applies()) {
            st_.stepState = serverStep_.Look(rtt);
            return;
        }
        if (rtt <= 0) return;
        PingStage t = StageTargets(ctx_);
        ShowStageLed(t, LedGreen, AnsweredWords(rtt));
        WriteEchoText(t, rtt);
        st_.stepState = StepPassed;
    }

    // The echo's own text: the short one at once, the long one once its
    // look-ups have returned; not again for an address already shown.
    void WriteEchoText(PingStage& t, int32_t rtt) {
        if (t.info == InfoServer) serverLead_.clear();
        // A name shows with the address it stands for.
        const bool named = t.target != t.address;
        const QString shown = named ? t.address + QLatin1Char(' ') + t.target : t.address;
        if (shown != t.shownAddress) {
            const QString shortText = named ? NamedShortPingText(t.address, t.target, rtt) : ShortPingText(rtt);
            if (s_.configMode || s_.slowMode) {
                // The look-ups run off the main thread; the short text stands in meanwhile.
                LongTextRequest request{st_.stage, t.target, shown, named ? t.address : QString(), rtt, shortText};
                RequestLongText(st_, request, ctx_.window, ctx_.probes, &shownInfo_);
            } else {
                st_.infoText = PingTextShown(st_, st_.stage, shortText);
                ctx_.window.SetText(t.info, st_.infoText);
                shownInfo_[t.info] = st_.infoText;
            }
        }
    }

    ServerStepContext ServerStepHooks() {
        ServerStepContext hooks{s_, ctx_.probes, ctx_.window, {}, {}, {}, {}, st_.serverWords, st_.serverNote};
        hooks.report = [this](const QString& text) { Report(text); };
        hooks.showInfo = [this](const QString& text) {
            serverLead_ = text;
            shownInfo_[InfoServer] = text;
            ctx_.window.SetText(InfoServer, text);
        };
        hooks.showEcho = [this](int32_t rtt) {
            PingStage t = StageTargets(ctx_);
            WriteEchoText(t, rtt);
        };
        hooks.forgetShownText = [this] { st_.shownServerAddress.clear(); };
        return hooks;
    }

    // Configuration mode: which way the packet and the pings leave, under the
    // adapter list; it follows the typed server address at every pass.
    void ShowRoute() {
        const QString& server = IsValidIPv4(s_.serverAddress) ? s_.serverAddress : st_.serverTarget;
        QString words;
        if (IsValidIPv4(server)) words = RouteWords(server, ctx_.probes.DescribeRoute(server));
        if (words == shownRoute_) return;
        shownRoute_ = words;
        ctx_.window.SetText(InfoRoute, words);
    }

    // The next wait: a quarter (an eighth with the history) of the retry time,
    // the last one ending just past the deadline (or the run's time-out).
    // Quick: a passed step only looks for events, and a due magic packet
    // ends the wait too.
    int32_t NextWaitMs() const {
        int32_t turn = TurnBefore(st_.deadline, s_.historyOn ? s_.retryMs / 8 : s_.retryMs / 4);
        turn = WaitBeforeGivingUp(turn);
        if (!Quick()) return turn;
        if (st_.stepState == StepPassed) return 0;
        int32_t magic = MagicDueInMs();
        return magic >= 0 ? SmallerOf(turn, magic) : turn;
    }

    // Quick: the server's answer ends whichever stage runs.
    bool ServerCutsStageShort() {
        serverAnswered_ = ServerAnsweredMeanwhile();
        return serverAnswered_;
    }

    void WaitLoop() {
        for (;;) {
            TakeNameAnswer();
            TakePingAnswer();
            if (ServerCutsStageShort()) return;
            if (s_.exitStatus && IcmpMissing()) {
                HaltWithoutIcmp();
                return;
            }
            SendMagicWhenDue();
            if (StageEndsCycle(st_.stage)) return;
            WindowEvent ev = ctx_.window.WaitEvent(NextWaitMs());
            ShowArrivedLongTexts(st_, ctx_.window, ctx_.probes, &shownInfo_);
            if (!s_.configMode) UpdateProgress();
            if (ev.kind == EventGadget) {
                if (ctx_.handleGadgetEvent) ctx_.handleGadgetEvent(ev.gadget);
            } else if (ev.kind == EventShortcut || ev.kind == EventClose) {
                st_.stage = StageQuit;
            }
            if (st_.stage == StageQuit) return;
            if (Quick()) {
                // An answer has woken the wait: take it now, not a turn later.
                TakeNameAnswer();
                TakePingAnswer();
                if (ServerCutsStageShort()) return;
            }
            if (GiveUpDue()) {
                GiveUp();
                return;
            }
            if (TickPassed(TickNow(), st_.deadline)) return;
            if (st_.stepState == StepPassed && (s_.slowMode == 0 || Quick())) return;
            if (st_.stepState == StepSkipped) return;
        }
    }

    void UpdateProgress() {
        if (s_.historyOn && PredictionApplies(ctx_.stats) && ctx_.updatePrediction) {
            const PredictionStep step = ctx_.updatePrediction();
            if (step.steppedTo != PredictionNone) ShowPrediction(ctx_.window, step.steppedTo);
            st_.progress = step.bar;
        } else {
            st_.progress = LargerOf(st_.progress, 200 * static_cast<int32_t>(st_.stage));
        }
        ctx_.window.SetProgress(st_.progress);
    }

    void FailPendingPing() {
        if (st_.stage == StageServer && !resolving_ && serverStep_.Applies() && serverStep_.Fail()) {
            st_.stepState = StepFailed;
            return;
        }
        PingStage t = StageTargets(ctx_);
        if (resolving_) {
            // The name service did not answer within the stage; its lookup
            // may still finish and is taken up by the next stage.
            NameNotResolved(t);
            return;
        }
        const bool noIcmp = IcmpMissing();
        ShowStageLed(t, LedRed, noIcmp ? IcmpUnavailableAdvice() : NoAnswerWithinWords(s_.retryMs));
        t.shownAddress.clear();
        if (st_.stage == StageServer && noIcmp) Report(IcmpUnavailableAdvice());
        ShowInfo(t.info, QString());
        st_.stepState = StepFailed;
    }

    bool IcmpMissing() {
        return st_.stepState == StepPending && !resolving_ &&
               StageRequest().icmpUnavailable.load(std::memory_order_acquire) != 0;
    }

    // With `status` no ICMP socket ends the run: no retry can cure it.
    void HaltWithoutIcmp() {
        PingStage t = StageTargets(ctx_);
        ShowStageLed(t, LedRed, IcmpUnavailableAdvice());
        t.shownAddress.clear();
        Report(IcmpUnavailableAdvice());
        if (t.info != InfoServer) ShowInfo(t.info, QString());
        ShowInfo(InfoServer, serverLead_);
        st_.stepState = StepFailed;
        st_.stage = StageIncurable;
    }

    // The run's time-out counts from startTick; a server that has just
    // answered is not given up on.
    bool GiveUpDue() {
        if (s_.configMode || s_.timeoutMs <= 0) return false;
        if (st_.stage == StageServer && st_.stepState == StepPassed) return false;
        return TickPassed(TickNow(), TickAdd(st_.startTick, s_.timeoutMs));
    }

    // A wait that would run past the time-out is cut short, so the run ends on time.
    int32_t WaitBeforeGivingUp(int32_t wait) const {
        if (s_.configMode || s_.timeoutMs <= 0) return wait;
        int32_t left = TickElapsed(TickAdd(st_.startTick, s_.timeoutMs), TickNow()) + 1;
        return KeepInRange(left, 0, wait);
    }

    void GiveUp() {
        resolving_ = false;
        // A host that answered but did not count gives its reason, and its
        // LED stays as it was: yellow for a host that is up, red for another host.
        const QString why = serverStep_.Applies() ? serverStep_.LastFailure() : QString();
        if (why.isEmpty()) {
            ShowLed(ctx_.window, LedServer, LedRed, LedSubject(LedServer, s_.serverAddress, st_.serverTarget),
                    NoAnswerInfo(s_.timeoutMs));
        }
        st_.shownServerAddress.clear();
        ShowInfo(InfoServer, why.isEmpty() ? NoAnswerInfo(s_.timeoutMs)
                                           : why + QStringLiteral("; gave up after ") + SecondsText(s_.timeoutMs));
        Report(why.isEmpty() ? GiveUpWords(s_.serverAddress, s_.timeoutMs)
                             : GiveUpWhyWords(s_.serverAddress, s_.timeoutMs, why));
        st_.stage = StageTimedOut;
    }

    // What the server text shows while the server has not answered: the
    // step's own word first, then the problems the user can cure and no
    // retry will, and where its MAC came from.
    QString ServerNotice(const QString& lead) {
        QStringList lines;
        if (!lead.isEmpty()) lines.append(lead);
        if (!st_.targetProblem.isEmpty()) lines.append(st_.targetProblem);
        if (st_.pingRequest.icmpUnavailable.load(std::memory_order_acquire) != 0 ||
            st_.watchRequest.icmpUnavailable.load(std::memory_order_acquire) != 0)
            lines.append(IcmpUnavailableAdvice());
        if (!magicProblem_.isEmpty()) lines.append(magicProblem_);
        if (!ethersNote_.isEmpty()) lines.append(ethersNote_);
        return lines.join(QStringLiteral("\r\n"));
    }

    // Router and server texts go through here, the server's with the
    // notices after its own word; a text already shown is not written again.
    void ShowInfo(int gadget, const QString& lead) {
        QString shown = lead;
        if (gadget == InfoServer) {
            serverLead_ = lead;
            shown = ServerNotice(serverLead_);
        }
        auto known = shownInfo_.constFind(gadget);
        if (known != shownInfo_.constEnd() && known.value() == shown) return;
        shownInfo_[gadget] = shown;
        ctx_.window.SetText(gadget, shown);
    }

    void Advance() {
        if (serverAnswered_ && !StageEndsCycle(st_.stage)) {
            // Quick: the server answered the watch; its stage takes the answer at once.
            serverAnswered_ = false;
            st_.stage = StageServer;
            return;
        }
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
    QString ethersNote_;
    QString serverLead_;  // the server step's own word in InfoServer
    QStringList reported_;
    QMap<int, QString> shownInfo_;
    QMap<QString, QString> ethersMacs_;
    NameLookup routerLookup_;
    NameLookup serverLookup_;
    bool resolving_ = false;  // the current step waits for its name lookup
    int32_t lastMagicTick_ = 0;
    bool magicSent_ = false;       // the last wake had a MAC to send to
    bool serverAnswered_ = false;  // quick: the watch answered during another stage
    QString wokenMac_;  // the MAC of the last magic packet that went out
    QString shownRoute_;
    ServerStep serverStep_;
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
    if (IsNoDeviceMac(mac))
        return QStringLiteral("mac ") + QuotedValue(NormalisedMac(mac)) +
               QStringLiteral(" is no device's MAC address: no magic packet is sent");
    if (IsValidMac(mac)) return QString();
    if (mac.isEmpty()) return QStringLiteral("no MAC address: no magic packet is sent");
    // A name has been looked up in /etc/ethers before it comes to this.
    if (IsValidHostName(mac))
        return QStringLiteral("mac ") + QuotedValue(mac) +
               QStringLiteral(" is neither a MAC address nor a name in /etc/ethers");
    return QStringLiteral("mac ") + QuotedValue(mac) + QStringLiteral(" is not a MAC address: six pairs of hex digits");
}

QString NamedShortPingText(const QString& name, const QString& address, int32_t rttMs) {
    return name + QLatin1Char(' ') + address + QLatin1Char(' ') + ShortPingText(rttMs);
}

void RunCheckCycle(CycleContext& ctx) {
    Cycle cycle(ctx);
    cycle.Run();
}
