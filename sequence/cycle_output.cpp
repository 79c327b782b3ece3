/*
 * Turns what the cycle's steps found into RunEvents calls, mapping the gadget numbers to roles on
 * the way. A router or server text is compared with the copy kept in CycleState and sent on only
 * when it differs. The server's text is put together anew at each call from the step's lead and
 * the notices standing in the state, so a new notice appears without a new lead.
 */
#include "sequence/cycle_output.h"

#include <QStringList>

#include "sequence/cycle_words.h"
#include "sequence/led_words.h"
#include "common/mac_text.h"

namespace {

// What the server text shows while the server has not answered: the step's
// own word first, then the problems the user can cure and no retry will, and
// where its MAC came from.
QString ServerNotice(const CycleState& st, const QString& lead) {
    QStringList lines;
    if (!lead.isEmpty()) lines.append(lead);
    if (!st.targetProblem.isEmpty()) lines.append(st.targetProblem);
    // Two echo requests can carry the flag, and the advice is added once even when both do. The
    // loads are atomic because worker threads use these requests.
    if (st.echoes.ping.icmpUnavailable.load(std::memory_order_acquire) != 0 ||
        st.echoes.watch.icmpUnavailable.load(std::memory_order_acquire) != 0)
        lines.append(IcmpUnavailableAdvice());
    if (!st.wake.problem.isEmpty()) lines.append(st.wake.problem);
    if (!st.wake.ethersNote.isEmpty()) lines.append(st.wake.ethersNote);
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

// Only the router stage picks the router; the adapter and wake stages get the server too.
ProbedTarget& StageTarget(CycleState& st) { return st.stage == StageRouter ? st.router : st.server; }

int TargetLed(const ProbedTarget& target) { return target.kind == TargetRouter ? LedRouter : LedServer; }

int TargetInfo(const ProbedTarget& target) { return target.kind == TargetRouter ? InfoRouter : InfoServer; }

QString TargetRoleWord(const ProbedTarget& target) {
    return target.kind == TargetRouter ? QStringLiteral("router") : QStringLiteral("server");
}

Role RoleOf(int gadget) {
    switch (gadget) {
        case LedAdapter:
        case InfoAdapter: return RoleAdapter;
        case LedRouter:
        case InfoRouter: return RoleRouter;
        case LedHistory: return RoleHistory;
        default: return RoleServer;
    }
}

void ShowLed(CycleOutput& out, int gadget, int image, const QString& subject, const QString& detail) {
    out.events.ShowLed(RoleOf(gadget), image, LedWords(subject, image, detail));
}

void ShowStageLed(CycleOutput& out, const ProbedTarget& t, int image, const QString& detail) {
    const int led = TargetLed(t);
    ShowLed(out, led, image, LedSubject(led, t.typed, t.resolved.typed), detail);
}

bool LedShown(const CycleOutput& out, int gadget, int image) { return out.events.Led(RoleOf(gadget)) == image; }

void ShowInfo(CycleOutput& out, int gadget, const QString& lead) {
    CycleShown& shown = out.state.shown;
    QString text = lead;
    if (gadget == InfoServer) {
        // Kept before the comparison below, because ShowServerNotices passes this lead back in
        // later, even when nothing was written now.
        shown.serverLead = lead;
        text = ServerNotice(out.state, lead);
    }
    // A gadget with no entry yet differs from one whose entry is empty: the first text is written
    // even when it is empty.
    auto known = shown.infoTexts.constFind(gadget);
    if (known != shown.infoTexts.constEnd() && known.value() == text) return;
    shown.infoTexts[gadget] = text;
    out.events.ShowText(RoleOf(gadget), text);
}

void ShowServerNotices(CycleOutput& out) {
    if (!LedShown(out, LedServer, LedGreen)) ShowInfo(out, InfoServer, out.state.shown.serverLead);
}

void ReportOnce(CycleOutput& out, const QString& text) {
    QStringList& reported = out.state.shown.reported;
    // Problems are matched by their exact text, so the same problem with another address or number
    // in it is told again.
    if (text.isEmpty() || reported.contains(text)) return;
    reported.append(text);
    out.events.TellProblem(text);
}

void TellServerAnswered(CycleOutput& out, int32_t rttMs, uint64_t replyMac) {
    out.events.TellServerAnswered({rttMs, UnpackMac(replyMac).Text()});
}
