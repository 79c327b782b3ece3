/*
 * Starts the glib_launch helper on an entry, hands the argv recorder its output path through
 * ZF_ARGV_FILE, and turns the recorded file into a LaunchRecord.
 */
#include "entry_support.h"

#include <QFile>
#include <QProcess>

LaunchRecord LaunchWithGLib(const QString& desktopFile) {
    LaunchRecord r;
    const QString recordFile = desktopFile + QStringLiteral(".argv");
    // A record left by an earlier launch of the same entry would otherwise pass for this one's.
    QFile::remove(recordFile);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZF_ARGV_FILE"), recordFile);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZF_GLIB_LAUNCH), {desktopFile});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        r.error = QStringLiteral("glib_launch did not finish");
        return r;
    }
    QFile f(recordFile);
    if (p.exitCode() != 0 || !f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("launch failed (%1): %2").arg(p.exitCode()).arg(QString::fromUtf8(p.readAll()));
        return r;
    }
    QList<QByteArray> parts = f.readAll().split('\0');
    parts.removeLast();  // every entry ends with a NUL
    for (const QByteArray& part : parts) r.args.append(QString::fromUtf8(part));
    // The recorder puts its working directory first, so "/w", "a", "b" gives cwd "/w" and args
    // "a", "b".
    if (!r.args.isEmpty()) r.cwd = r.args.takeFirst();
    return r;
}

QString RecorderPath() {
    return QStringLiteral(ZF_ARGV_RECORDER);
}
