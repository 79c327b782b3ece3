#include "sequence/wake_step.h"

#include "common/mac_text.h"
#include "common/numbers.h"
#include "common/tick.h"
#include "probes/address.h"
#include "sequence/cycle_output.h"
#include "sequence/cycle_words.h"
#include "sequence/probe_port.h"
#include "sequence/wake_words.h"

namespace {

// /etc/ethers hardly changes during a run: each text is looked up once.
QString EthersMacOf(CycleContext& ctx, const QString& text) {
    QMap<QString, QString>& known = ctx.state.wake.ethersMacs;
    auto found = known.constFind(text);
    if (found != known.constEnd()) return found.value();
    const QString mac = ctx.probes.EthersMac(text);
    known.insert(text, mac);
    return mac;
}

// The MAC to wake: the text itself when it is a MAC, else its entry in
// /etc/ethers; with no MAC given, the server's entry there (by name or
// address). When there is none, the wake memory's problem says why.
QString WakeMac(CycleContext& ctx) {
    const Settings& s = ctx.settings;
    WakeMemory& wake = ctx.state.wake;
    const QString& mac = s.macAddress;
    wake.ethersNote.clear();
    wake.problem.clear();
    if (IsNoDeviceMac(mac)) {
        wake.problem = MacProblemText(mac);
        return QString();
    }
    if (IsValidMac(mac)) return NormalisedMac(mac);
    QString found;
    QString source = mac;
    if (!mac.isEmpty()) {
        if (IsValidHostName(mac)) found = EthersMacOf(ctx, mac);
    } else if (!s.serverAddress.isEmpty()) {
        source = s.serverAddress;
        if (IsValidIPv4(source) || IsValidHostName(source)) found = EthersMacOf(ctx, source);
        const QString& target = ctx.state.serverTarget;
        if (found.isEmpty() && !target.isEmpty() && target != source) found = EthersMacOf(ctx, target);
    }
    if (found.isEmpty()) {
        wake.problem = MacProblemText(mac);
        return QString();
    }
    if (IsNoDeviceMac(found)) {
        wake.problem = MacProblemText(found);
        return QString();
    }
    wake.ethersNote = EthersMacInfo(found, source);
    ReportOnce(ctx, ServerNoteWords(s.serverAddress, wake.ethersNote));
    return found;
}

// True when the packet left; the wake memory's hasPacket tells whether there
// was one to send.
bool SendMagic(CycleContext& ctx) {
    WakeMemory& wake = ctx.state.wake;
    const QString mac = WakeMac(ctx);
    bool sent = false;
    // A password that is no password sends nothing, like a MAC that is no MAC.
    const WakeRequest request = wake.problem.isEmpty() ? WakeOrder(ctx.settings, mac, &wake.problem) : WakeRequest();
    wake.hasPacket = wake.problem.isEmpty();
    wake.wokenMac.clear();
    if (wake.hasPacket) {
        const WakeReport report = ctx.probes.SendWakePacket(request);
        sent = report.sent != 0;
        wake.problem = sent ? QString() : report.reason;
        ReportOnce(ctx, report.notice);
        if (sent) wake.wokenMac = mac;
        wake.lastSentTick = TickNow();
    }
    if (!wake.problem.isEmpty()) ReportOnce(ctx, wake.problem);
    if (!wake.problem.isEmpty() || !wake.ethersNote.isEmpty()) ShowServerNotices(ctx);
    return sent;
}

}  // namespace

void RunWakeStep(CycleContext& ctx) {
    CycleState& st = ctx.state;
    // The packet leaves the way the server lies (for a name: where it last resolved to).
    if (IsValidIPv4(ctx.settings.serverAddress)) st.serverTarget = ctx.settings.serverAddress;
    // Without a MAC to wake (none typed or in /etc/ethers) or with a bad password, nothing goes out.
    const bool sent = SendMagic(ctx);
    st.stepState = st.wake.hasPacket ? StepPassed : StepSkipped;
    // With `status` a script is told at once instead of waiting for a cure that cannot come.
    if (st.stepState == StepPassed && !sent && ctx.settings.exitStatus) st.stage = StageIncurable;
}

int32_t MagicDueInMs(const CycleContext& ctx) {
    if (!ctx.state.policy.quick || !ctx.state.wake.hasPacket) return -1;
    return LargerOf(0, ctx.settings.retryMs - TickElapsed(TickNow(), ctx.state.wake.lastSentTick));
}

void SendMagicWhenDue(CycleContext& ctx) {
    if (MagicDueInMs(ctx) != 0) return;
    if (!SendMagic(ctx) && ctx.state.wake.hasPacket && ctx.settings.exitStatus) ctx.state.stage = StageIncurable;
}

WakeRequest WakeOrder(const Settings& settings, const QString& mac, QString* problem) {
    WakeRequest request;
    request.macText = mac;
    request.port = settings.wakePort >= 0 ? settings.wakePort : 0;
    request.portGiven = settings.wakePort >= 0 ? 1 : 0;
    request.alsoAddress = settings.broadcastAddress;
    problem->clear();
    const bool fromFile = settings.wakePassword.startsWith(u'@');
    if (fromFile && !settings.wakePasswordProblem.isEmpty()) {
        *problem = NotSentWords(settings.wakePasswordProblem);
        return request;
    }
    const QString& password = fromFile ? settings.wakePasswordRead : settings.wakePassword;
    if (!settings.wakePassword.isEmpty() && !ParseWakePassword(password, &request.password))
        *problem = PasswordShapeWords();
    return request;
}
