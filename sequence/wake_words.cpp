#include "sequence/wake_words.h"

#include <QCoreApplication>
#include <QStringList>

#include "sequence/cycle_words.h"
#include "sequence/errno_words.h"

namespace {
struct Words {
    Q_DECLARE_TR_FUNCTIONS(MagicPacket)
};
}  // namespace

QString NotSentWords(const QString& why) { return Words::tr("magic packet not sent: %1").arg(why); }

QString PasswordShapeWords() {
    return Words::tr("magic packet not sent: the password must be 4 or 6 bytes written like a MAC");
}

QString WakeReasonWords(const WakeReport& report) {
    if (report.sent) return QString();
    if (report.passwordRefused) return PasswordShapeWords();
    return NotSentWords(ErrnoWords(report.broadcastError));
}

QString WakeNoticeWords(const WakeRequest& request, const WakeReport& report) {
    if (!report.sent) return QString();
    QStringList notices;
    if (request.portGiven && report.port != request.port)
        notices.append(Words::tr("magic packet sent to port %1: port %2 needs CAP_NET_RAW")
                           .arg(report.port)
                           .arg(request.port));
    if (report.alsoNotIPv4)
        notices.append(Words::tr("broadcast %1: not an IPv4 address; no packet sent there")
                           .arg(QuotedValue(request.alsoAddress.typed)));
    else if (!request.alsoAddress.typed.isEmpty() && !report.alsoSent)
        notices.append(Words::tr("magic packet not sent to %1: %2").arg(request.alsoAddress.typed, ErrnoWords(report.alsoError)));
    else if (report.alsoSent && report.broadcastError != 0)
        notices.append(Words::tr("magic packet sent to %1 only: the broadcast failed, %2")
                           .arg(request.alsoAddress.typed, ErrnoWords(report.broadcastError)));
    return notices.join(QStringLiteral("; "));
}
