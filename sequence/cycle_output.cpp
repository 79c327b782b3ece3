/*
 * Turns what the cycle's steps find into LED images, texts and problem reports, and keeps a copy
 * of each in CycleState. Later passes compare against that copy and never ask the window. A step
 * takes its stage's fields from StageTargets and passes them on to ShowStageLed and ShowInfo. The
 * server text is rebuilt from a stored lead plus the current notices, so ShowServerNotices can
 * refresh it when only a notice has changed.
 */
#include "sequence/cycle_output.h"

#include <QStringList>

#include "probes/ping_worker.h"
#include "sequence/cycle_words.h"
#include "sequence/led_words.h"
#include "sequence/window_port.h"

namespace {

// A gadget without a slot gives nullptr: ShowLed still draws it but remembers nothing, and
// LedShown answers false for it, even for white.
int* RememberedLed(CycleLeds& leds, int gadget) {
    switch (gadget) {
        case LedAdapter: return &leds.adapter;
        case LedRouter: return &leds.router;
        case LedServer: return &leds.server;
        default: return nullptr;
    }
}

// What the server text shows while the server has not answered: the step's
// own word first, then the problems the user can cure and no retry will, and
// where its MAC came from.
QString ServerNotice(const CycleState& st, const QString& lead) {
    QStringList lines;
    if (!lead.isEmpty()) lines.append(lead);
    if (!st.targetProblem.isEmpty()) lines.append(st.targetProblem);
    // One line stands for both requests, even when the ping and the watch each lack ICMP.
    if (st.pingRequest.icmpUnavailable.load(std::memory_order_acquire) != 0 ||
        st.watchRequest.icmpUnavailable.load(std::memory_order_acquire) != 0)
        lines.append(IcmpUnavailableAdvice());
    if (!st.wake.problem.isEmpty()) lines.append(st.wake.problem);
    if (!st.wake.ethersNote.isEmpty()) lines.append(st.wake.ethersNote);
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

// The result holds references into the settings and the state, so clearing shownAddress changes
// the run record itself. It keeps its targets if the stage changes afterwards.
PingStage StageTargets(CycleContext& ctx) {
    CycleState& st = ctx.state;
    if (st.stage == StageRouter) {
        return {ctx.settings.routerAddress, LedRouter, InfoRouter, st.shownRouterAddress,
                st.routerMac, st.routerName, st.routerTarget, QStringLiteral("router")};
    }
    return {ctx.settings.serverAddress, LedServer, InfoServer, st.shownServerAddress,
            st.discoveredServerMac, st.serverName, st.serverTarget, QStringLiteral("server")};
}

void ShowLed(CycleContext& ctx, int gadget, int image, const QString& subject, const QString& detail) {
    if (int* remembered = RememberedLed(ctx.state.leds, gadget)) *remembered = image;
    ShowLed(ctx.window, gadget, image, subject, detail);
}

void ShowStageLed(CycleContext& ctx, const PingStage& t, int image, const QString& detail) {
    ShowLed(ctx, t.led, image, LedSubject(t.led, t.address, t.target), detail);
}

bool LedShown(const CycleState& state, int gadget, int image) {
    CycleLeds leds = state.leds;  // three ints: a copy keeps one look-up for both uses
    const int* remembered = RememberedLed(leds, gadget);
    return remembered != nullptr && *remembered == image;
}

void ShowInfo(CycleContext& ctx, int gadget, const QString& lead) {
    CycleShown& shown = ctx.state.shown;
    QString text = lead;
    if (gadget == InfoServer) {
        // Stored without the notices, or a refresh would add them twice: lead "A" with problem "B"
        // shows two lines, but "A" alone is kept.
        shown.serverLead = lead;
        text = ServerNotice(ctx.state, lead);
    }
    auto known = shown.infoTexts.constFind(gadget);
    // A gadget never written has no entry, so even an empty first text reaches the window.
    if (known != shown.infoTexts.constEnd() && known.value() == text) return;
    shown.infoTexts[gadget] = text;
    ctx.window.SetText(gadget, text);
}

void ShowServerNotices(CycleContext& ctx) {
    if (!LedShown(ctx.state, LedServer, LedGreen)) ShowInfo(ctx, InfoServer, ctx.state.shown.serverLead);
}

void ReportOnce(CycleContext& ctx, const QString& text) {
    QStringList& reported = ctx.state.shown.reported;
    // Compares the whole text: the same problem worded with another address is told again.
    if (text.isEmpty() || reported.contains(text)) return;
    reported.append(text);
    if (ctx.reportProblem) ctx.reportProblem(text);
}
