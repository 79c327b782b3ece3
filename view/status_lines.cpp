#include "view/status_lines.h"

#include <QCoreApplication>

#include "common/printable_text.h"
#include "common/stop_signals.h"
#include "sequence/led_words.h"

namespace {
// The lines are in the user's language; the values in them stay as typed.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(StatusLines)
};

// The LED words' colour table; an image without a colour shows as "?".
QString ColourName(int image) {
    const QString word = ColourWord(image);
    return word.isEmpty() ? QStringLiteral("?") : word;
}

// "nas.local 198.51.100.2" for a name that resolved; the text alone otherwise.
QString WithTarget(const QString& typed, const QString* target) {
    if (target == nullptr || target->isEmpty() || *target == typed) return typed;
    return typed + QLatin1Char(' ') + *target;
}
}  // namespace

StatusLinesWindow::StatusLinesWindow(WindowPort& inner, const Settings& settings, std::FILE* statusOut)
    : inner_(inner), settings_(settings), out_(statusOut) {
    for (int& v : shown_) v = LedWhite;
}

QString StatusLinesWindow::StatusLine(int gadget, int image, const Settings& s, const CycleState* targets) {
    QString what;
    switch (gadget) {
        case LedAdapter: what = Words::tr("adapter %1").arg(s.adapterPattern); break;
        case LedRouter:
            what = Words::tr("router %1").arg(WithTarget(s.routerAddress, targets ? &targets->router.resolved.typed : nullptr));
            break;
        case LedServer:
            what = Words::tr("server %1").arg(WithTarget(s.serverAddress, targets ? &targets->server.resolved.typed : nullptr));
            break;
        case LedHistory: what = Words::tr("history"); break;
        default: return QString();
    }
    return QStringLiteral("zorbelfink: ") + EscapeControls(what.trimmed()) + QStringLiteral(": ") + ColourName(image);
}

void StatusLinesWindow::SetLed(int gadget, int image) {
    inner_.SetLed(gadget, image);
    if (gadget < 1 || gadget > 31 || shown_[gadget] == image) return;
    shown_[gadget] = image;
    if (!out_) return;
    QString line = StatusLine(gadget, image, settings_, targets_);
    if (line.isEmpty()) return;
    std::fprintf(out_, "%s\n", line.toLocal8Bit().constData());
    std::fflush(out_);
}

// The inner window's wait ends when a stop signal arrives (it watches the
// signal descriptor), so one wait of the full length is enough.
WindowEvent StatusLinesWindow::WaitEvent(int timeoutMs) {
    // The stop stays requested, so every later wait reports it too; those waits
    // still take their time, or the completion's waits to a deadline would spin.
    if (stopReported_ && StopRequested()) {
        inner_.WaitEvent(timeoutMs);
        return WindowEvent{EventClose, 0};
    }
    if (StopRequested()) return ReportStop();
    WindowEvent ev = inner_.WaitEvent(timeoutMs);
    if (ev.kind == EventNone && StopRequested()) return ReportStop();
    return ev;
}

WindowEvent StatusLinesWindow::ReportStop() {
    stopReported_ = true;
    return WindowEvent{EventClose, 0};
}
