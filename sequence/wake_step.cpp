#include "sequence/wake_step.h"

#include "common/mac_text.h"
#include "common/numbers.h"
#include "common/tick.h"
#include "common/host_name.h"
#include "common/ip_address.h"
#include "sequence/cycle_words.h"
#include "sequence/probe_port.h"
#include "sequence/run_events.h"
#include "sequence/wake_words.h"

namespace {

// /etc/ethers hardly changes during a run: each text is looked up once.
MacAddress EthersMacOf(WakeStepRun& run, const QString& text) {
    QMap<QString, MacAddress>& known = run.wake.ethersMacs;
    auto found = known.constFind(text);
    if (found != known.constEnd()) return found.value();
    const MacAddress mac = run.probes.EthersMac(text);
    known.insert(text, mac);
    return mac;
}

// The MAC to wake: the text itself when it is a MAC, else its entry in
// /etc/ethers; with no MAC given, the server's entry there (by name or
// address). When there is none, the wake memory's problem says why.
MacAddress WakeMac(WakeStepRun& run) {
    const Settings& s = run.settings;
    WakeMemory& wake = run.wake;
    const QString& mac = s.macAddress;
    wake.ethersNote.clear();
    wake.problem.clear();
    const MacAddress typed = ParseMac(mac);
    if (typed.NoDevice()) {
        wake.problem = MacProblemText(mac);
        return MacAddress();
    }
    if (typed.valid) return typed;
    MacAddress found;
    QString source = mac;
    if (!mac.isEmpty()) {
        if (IsValidHostName(mac)) found = EthersMacOf(run, mac);
    } else if (!s.serverAddress.isEmpty()) {
        source = s.serverAddress;
        if (IsValidIPv4(source) || IsValidHostName(source)) found = EthersMacOf(run, source);
        const QString& target = run.serverTarget.typed;
        if (!found.valid && !target.isEmpty() && target != source) found = EthersMacOf(run, target);
    }
    if (!found.valid) {
        wake.problem = MacProblemText(mac);
        return MacAddress();
    }
    if (found.NoDevice()) {
        wake.problem = MacProblemText(found.Text());
        return MacAddress();
    }
    wake.ethersNote = EthersMacInfo(found.Text(), source);
    ReportOnce(run.out, ServerNoteWords(s.serverAddress, wake.ethersNote));
    return found;
}

// What a packet is made of: the settings it is built from and the way the server lies.
QStringList PacketInputs(const WakeStepRun& run) {
    const Settings& s = run.settings;
    return {s.macAddress,         s.serverAddress, run.serverTarget.typed,  QString::number(s.wakePort),
            s.broadcastAddress,   s.wakePassword,  s.wakePasswordRead,      s.wakePasswordProblem};
}

// True when the packet left; the wake memory's hasPacket tells whether there
// was one to send.
bool SendMagic(WakeStepRun& run) {
    WakeMemory& wake = run.wake;
    wake.sentFor = PacketInputs(run);
    const MacAddress mac = WakeMac(run);
    bool sent = false;
    // A password that is no password sends nothing, like a MAC that is no MAC.
    const WakeRequest request = wake.problem.isEmpty() ? WakeOrder(run.settings, mac, &wake.problem) : WakeRequest();
    wake.hasPacket = wake.problem.isEmpty();
    wake.wokenMac = MacAddress();
    if (wake.hasPacket) {
        const WakeReport report = run.probes.SendWakePacket(request);
        sent = report.sent != 0;
        wake.problem = WakeReasonWords(report);
        ReportOnce(run.out, WakeNoticeWords(request, report));
        if (sent) {
            wake.wokenMac = mac;
            run.out.events.TellPacketSent(report);
        }
        wake.lastSentTick = TickNow();
        if (!wake.firstSent) {
            wake.firstSent = true;
            wake.firstSentTick = wake.lastSentTick;
        }
    }
    if (!wake.problem.isEmpty()) ReportOnce(run.out, wake.problem);
    if (!wake.problem.isEmpty() || !wake.ethersNote.isEmpty()) ShowServerNotices(run.out);
    return sent;
}

}  // namespace

void RunWakeStep(WakeStepRun& run, const RunPolicy& policy, StepState& step, Stage& stage) {
    // The packet leaves the way the server lies (for a name: where it last resolved to).
    const IpAddress typed = ParseIpAddress(run.settings.serverAddress);
    if (typed.IsValid()) run.serverTarget = typed;
    // Quick's packet is due once per retry time: the one its timer sent at the
    // end of the server stage is not sent again a moment later.
    if (MagicDueInMs(run.wake, policy, run.settings.retryMs) > 0 && run.wake.sentFor == PacketInputs(run)) {
        step = StepPassed;
        return;
    }
    // Without a MAC to wake (none typed or in /etc/ethers) or with a bad password, nothing goes out.
    const bool sent = SendMagic(run);
    step = run.wake.hasPacket ? StepPassed : StepSkipped;
    // With `status` a script is told at once instead of waiting for a cure that cannot come.
    if (step == StepPassed && !sent && run.settings.exitStatus) stage = StageIncurable;
}

int32_t MagicDueInMs(const WakeMemory& wake, const RunPolicy& policy, int32_t retryMs) {
    if (!policy.quick || !wake.hasPacket) return -1;
    return LargerOf(0, retryMs - TickElapsed(TickNow(), wake.lastSentTick));
}

void SendMagicWhenDue(WakeStepRun& run, const RunPolicy& policy, Stage& stage) {
    if (MagicDueInMs(run.wake, policy, run.settings.retryMs) != 0) return;
    if (!SendMagic(run) && run.wake.hasPacket && run.settings.exitStatus) stage = StageIncurable;
}

WakeRequest WakeOrder(const Settings& settings, const MacAddress& mac, QString* problem) {
    WakeRequest request;
    request.mac = mac;
    request.port = settings.wakePort >= 0 ? settings.wakePort : 0;
    request.portGiven = settings.wakePort >= 0 ? 1 : 0;
    request.alsoAddress = ParseIpAddress(settings.broadcastAddress);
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
