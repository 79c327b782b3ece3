#include "sequence/wake_words.h"

#include <QCoreApplication>

namespace {
struct Words {
    Q_DECLARE_TR_FUNCTIONS(MagicPacket)
};
}  // namespace

QString NotSentWords(const QString& why) { return Words::tr("magic packet not sent: %1").arg(why); }

QString PasswordShapeWords() {
    return Words::tr("magic packet not sent: the password must be 4 or 6 bytes written like a MAC");
}
