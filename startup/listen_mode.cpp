#include "startup/listen_mode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

#include "common/number_text.h"
#include "common/stop_signals.h"
#include "common/tick.h"
#include "probes/magic_listener.h"
#include "probes/privileged_sockets.h"
#include "probes/wake_on.h"
#include "sequence/listen_pace.h"
#include "sequence/listen_words.h"
#include "sequence/wake_on_words.h"

namespace {

struct Words {
    Q_DECLARE_TR_FUNCTIONS(Listen)
};

// Flushes after each line, so a reader on a pipe sees a sighting when it happens.
void Print(std::FILE* out, const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

QString Now() { return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")); }

// What a flood left counted, told before the last line.
void PrintRest(ListenPace& pace) {
    if (const auto rest = pace.Rest()) Print(stdout, SummaryLine(Now(), *rest));
}

}  // namespace

bool IsListenMode(const QStringList& params) {
    return !params.isEmpty() && params.first().compare(QStringLiteral("listen"), Qt::CaseInsensitive) == 0;
}

int RunListen(const QStringList& params) {
    int32_t timeoutMs = 0;
    // The discard and echo ports that wake-on-LAN senders use; wakeport adds one.
    QList<int> ports = {9, 7};
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QString key = params[i].toLower();
        const QString value = i + 1 < params.size() ? params[i + 1] : QString();
        if ((key == u"timeout" || key == u"wakeport") && CheckNumber(value) == NumberFits) {
            const int32_t number = ConvertNumber(value);
            if (key == u"timeout" && number >= 0) timeoutMs = number;
            else if (key == u"wakeport" && number > 0 && number <= 65535 && !ports.contains(number)) ports.append(number);
            else if (key == u"wakeport" && ports.contains(number))
                Print(stderr, QStringLiteral("zorbelfink: ") + Words::tr("UDP port %1 is listened to anyway").arg(number));
            else {
                Print(stderr, QStringLiteral("zorbelfink: ") + Words::tr("%1 '%2' is not valid here").arg(key, value));
                return 2;
            }
            ++i;
            continue;
        }
        Print(stderr, QStringLiteral("zorbelfink: ") + Words::tr("listen takes timeout <ms> and wakeport <n>, not '%1'").arg(params[i]));
        return 2;
    }
    InstallStopSignals();
    const QList<LinkFacts> links = MachineLinks();
    for (const LinkFacts& link : links) {
        if (!link.ethernet) continue;
        for (const QString& line : WakeOnReport(link, QueryWakeOn(link.name))) Print(stdout, line);
    }
    MagicListener listener(SharedPacketSocket(), ports);
    for (const QString& line : ListenPlanLines(listener.Plan())) Print(stderr, QStringLiteral("zorbelfink: ") + line);
    Print(stderr, QStringLiteral("zorbelfink: ") + (timeoutMs > 0 ? Words::tr("listening for %1 ms").arg(timeoutMs)
                                                                 : Words::tr("listening until Ctrl+C")));
    const int32_t start = TickNow();
    int seen = 0;
    ListenPace pace;
    while (true) {
        int waitMs = 1000;
        if (timeoutMs > 0) {
            const int32_t left = timeoutMs - TickElapsed(TickNow(), start);
            if (left <= 0) break;
            waitMs = left < waitMs ? left : waitMs;
        }
        // A counted second is told on time even when the flood has stopped.
        const int32_t due = pace.MsUntilDue(TickNow());
        if (due >= 0 && due < waitMs) waitMs = due;
        QList<MagicSighting> arrived;
        const bool goOn = listener.Wait(waitMs, StopSignalDescriptor(), &arrived);
        const int32_t now = TickNow();
        const QString when = Now();
        for (const MagicSighting& s : arrived)
            if (pace.Take(s, now)) Print(stdout, SightingLine(when, s, links));
        if (const auto summary = pace.Due(now)) Print(stdout, SummaryLine(when, *summary));
        seen += static_cast<int>(arrived.size());
        if (!goOn || StopRequested() != 0) {
            PrintRest(pace);
            Print(stderr, QStringLiteral("zorbelfink: ") + Words::tr("stopped, %1 magic packet(s) seen").arg(seen));
            return 0;
        }
    }
    PrintRest(pace);
    Print(stderr, QStringLiteral("zorbelfink: ") + Words::tr("time is up, %1 magic packet(s) seen").arg(seen));
    return 0;
}
