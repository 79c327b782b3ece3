#include "view/status_lines.h"

#include <QCoreApplication>

#include "common/printable_text.h"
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

StatusLines::StatusLines(const Settings& settings, std::FILE* statusOut) : settings_(settings), out_(statusOut) {}

QString StatusLines::StatusLine(Role role, int image, const Settings& s, const CycleState* targets) {
    QString what;
    switch (role) {
        case RoleAdapter: what = Words::tr("adapter %1").arg(s.adapterPattern); break;
        case RoleRouter:
            what = Words::tr("router %1").arg(WithTarget(s.routerAddress, targets ? &targets->router.resolved.typed : nullptr));
            break;
        case RoleServer:
            what = Words::tr("server %1").arg(WithTarget(s.serverAddress, targets ? &targets->server.resolved.typed : nullptr));
            break;
        case RoleHistory: what = Words::tr("history"); break;
    }
    return QStringLiteral("zorbelfink: ") + EscapeControls(what.trimmed()) + QStringLiteral(": ") + ColourName(image);
}

void StatusLines::LedChanged(const LedChange& change) {
    if (!out_ || change.image == change.before) return;
    const QString line = StatusLine(change.role, change.image, settings_, targets_);
    std::fprintf(out_, "%s\n", line.toLocal8Bit().constData());
    std::fflush(out_);
}
