/*
 * Gives a passed ping its information text in up to two steps: a short text to stand in, and the
 * long one once the look-up for its address can be taken. The request is parked in the target's
 * longText, where a non-empty address marks a text still due. Nothing here waits, so
 * ShowArrivedLongTexts has to be called again and again until the look-ups are back.
 */
#include "sequence/long_texts.h"

#include "common/mac_text.h"
#include "common/number_text.h"
#include "sequence/cycle_words.h"
#include "sequence/probe_port.h"
#include "sequence/run_events.h"

namespace {

ProbedTarget& TargetOf(CycleState& st, Stage stage) { return stage == StageRouter ? st.router : st.server; }

int InfoOf(const ProbedTarget& t) { return t.kind == TargetRouter ? InfoRouter : InfoServer; }

void Show(CycleState& st, int gadget, const QString& text, RunEvents& events,
          QMap<int, QString>* shownTexts) {
    st.infoText = text;
    events.ShowText(gadget == InfoRouter ? RoleRouter : RoleServer, text);
    if (shownTexts) (*shownTexts)[gadget] = text;
}

// True when the text was written (or dropped) because its look-ups returned.
bool ShowIfArrived(CycleState& st, Stage stage, RunEvents& events, ProbePort& probes,
                   QMap<int, QString>* shownTexts) {
    ProbedTarget& t = TargetOf(st, stage);
    if (t.longText.address.isEmpty()) return false;
    QString mac, name;
    if (!probes.TakeHostLookup(ParseIpAddress(t.longText.address), &mac, &name)) return false;
    const PendingLongText arrived = t.longText;
    // The slot is emptied even if the text is then dropped, because the look-up's result has been
    // taken and will not come a second time.
    t.longText = PendingLongText{};
    if (arrived.shown != t.shown) return true;  // failed meanwhile: the text stays empty
    // The text shows the MAC as the look-up wrote it, whatever its form.
    t.mac = ParseMac(mac);
    // A name sent with the request wins; the reverse look-up was not asked for in that case.
    if (!arrived.name.isEmpty()) name = arrived.name;
    t.name = TrimSpaces(name).isEmpty() ? QStringLiteral("unresolved") : name;
    const QString text = LongPingText(t.name, arrived.address, arrived.rttMs, t.mac.typed);
    Show(st, InfoOf(t), PingTextShown(st, stage, text), events, shownTexts);
    return true;
}

}  // namespace

void RequestLongText(CycleState& st, const LongTextRequest& request, RunEvents& events,
                     ProbePort& probes, QMap<int, QString>* shownTexts) {
    ProbedTarget& t = TargetOf(st, request.stage);
    // Set before ShowIfArrived runs, which drops a text whose `shown` differs from the target's.
    t.shown = request.shown;
    t.longText = PendingLongText{request.address, request.shown, request.name, request.rttMs};
    probes.StartHostLookup(ParseIpAddress(request.address), request.name.isEmpty());
    // If the look-up has already finished, the long text goes out now and the short one is never
    // written.
    if (ShowIfArrived(st, request.stage, events, probes, shownTexts)) return;
    Show(st, InfoOf(t), PingTextShown(st, request.stage, request.shortText), events, shownTexts);
}

void ShowArrivedLongTexts(CycleState& st, RunEvents& events, ProbePort& probes,
                          QMap<int, QString>* shownTexts) {
    ShowIfArrived(st, StageRouter, events, probes, shownTexts);
    ShowIfArrived(st, StageServer, events, probes, shownTexts);
}

QString PingTextShown(const CycleState& st, Stage stage, const QString& text) {
    if (stage != StageServer) return text;
    if (!st.serverStep.words.isEmpty()) return st.serverStep.words;
    // The target problem outranks the step's note. With "A\r\nB" as text and "C" as the reason,
    // the result is "A\r\nC".
    const QString& second = st.targetProblem.isEmpty() ? st.serverStep.note : st.targetProblem;
    if (second.isEmpty()) return text;
    return text.section(QStringLiteral("\r\n"), 0, 0) + QStringLiteral("\r\n") + second;
}
