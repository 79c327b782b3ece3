/*
 * Turns an error number into a short phrase: a translated one for the listed cases, the system's
 * own text for the rest.
 */
#include "sequence/errno_words.h"

#include <QCoreApplication>

#include <errno.h>
#include <string.h>

namespace {
struct Words {
    Q_DECLARE_TR_FUNCTIONS(ErrnoWords)
};
}  // namespace

QString ErrnoWords(int error) {
    switch (error) {
    // -1 is no errno but a mark for a partial send, so it must not reach strerror.
    case -1: return Words::tr("only part of it went out");
    case ENETUNREACH: return Words::tr("network unreachable");
    case EHOSTUNREACH: return Words::tr("host unreachable");
    case EPERM:
    case EACCES: return Words::tr("permission denied");
    case ENODEV: return Words::tr("no such network interface");
    case ENOBUFS: return Words::tr("no buffer space");
    case EADDRNOTAVAIL: return Words::tr("address not available");
    case ENETDOWN: return Words::tr("network is down");
    default: break;
    }
    QString words = QString::fromLocal8Bit(strerror(error));
    // The check keeps words[0] from being read in an empty string.
    if (!words.isEmpty()) words[0] = words[0].toLower();
    return words;
}
