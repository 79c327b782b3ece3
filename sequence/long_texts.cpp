#include "sequence/long_texts.h"

#include "common/number_text.h"
#include "sequence/cycle_words.h"
#include "sequence/probe_port.h"
#include "sequence/window_port.h"

namespace {

struct LongTarget {
    PendingLongText& pending;
    QString& shownAddress;
    QString& mac;
    QString& name;
    int info;
};

LongTarget TargetOf(CycleState& st, Stage stage) {
    if (stage == StageRouter)
        return {st.routerLongText, st.shownRouterAddress, st.routerMac, st.routerName, InfoRouter};
    return {st.serverLongText, st.shownServerAddress, st.discoveredServerMac, st.serverName,
            InfoServer};
}

void Show(CycleState& st, int gadget, const QString& text, WindowPort& window,
          QMap<int, QString>* shownTexts) {
    st.infoText = text;
    window.SetText(gadget, text);
    if (shownTexts) (*shownTexts)[gadget] = text;
}

// True when the text was written (or dropped) because its look-ups returned.
bool ShowIfArrived(CycleState& st, Stage stage, WindowPort& window, ProbePort& probes,
                   QMap<int, QString>* shownTexts) {
    LongTarget t = TargetOf(st, stage);
    if (t.pending.address.isEmpty()) return false;
    QString mac, name;
    if (!probes.TakeHostLookup(t.pending.address, &mac, &name)) return false;
    const PendingLongText arrived = t.pending;
    t.pending = PendingLongText{};
    if (arrived.shown != t.shownAddress) return true;  // failed meanwhile: the text stays empty
    t.mac = mac;
    if (!arrived.name.isEmpty()) name = arrived.name;
    t.name = TrimSpaces(name).isEmpty() ? QStringLiteral("unresolved") : name;
    const QString text = LongPingText(t.name, arrived.address, arrived.rttMs, t.mac);
    Show(st, t.info, PingTextShown(st, stage, text), window, shownTexts);
    return true;
}

}  // namespace

void RequestLongText(CycleState& st, const LongTextRequest& request, WindowPort& window,
                     ProbePort& probes, QMap<int, QString>* shownTexts) {
    LongTarget t = TargetOf(st, request.stage);
    t.shownAddress = request.shown;
    t.pending = PendingLongText{request.address, request.shown, request.name, request.rttMs};
    probes.StartHostLookup(request.address, request.name.isEmpty());
    if (ShowIfArrived(st, request.stage, window, probes, shownTexts)) return;
    Show(st, t.info, PingTextShown(st, request.stage, request.shortText), window, shownTexts);
}

void ShowArrivedLongTexts(CycleState& st, WindowPort& window, ProbePort& probes,
                          QMap<int, QString>* shownTexts) {
    ShowIfArrived(st, StageRouter, window, probes, shownTexts);
    ShowIfArrived(st, StageServer, window, probes, shownTexts);
}

QString PingTextShown(const CycleState& st, Stage stage, const QString& text) {
    if (stage != StageServer) return text;
    if (!st.server.words.isEmpty()) return st.server.words;
    const QString& second = st.targetProblem.isEmpty() ? st.server.note : st.targetProblem;
    if (second.isEmpty()) return text;
    return text.section(QStringLiteral("\r\n"), 0, 0) + QStringLiteral("\r\n") + second;
}
