#include "entry_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

void Restore(const char* name, bool had, const QByteArray& value) {
    if (had) qputenv(name, value);
    else qunsetenv(name);
}

}  // namespace

TempHome::TempHome()
    : oldHome_(qgetenv("HOME")),
      oldConfig_(qgetenv("XDG_CONFIG_HOME")),
      hadHome_(qEnvironmentVariableIsSet("HOME")),
      hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
}

TempHome::~TempHome() {
    Restore("HOME", hadHome_, oldHome_);
    Restore("XDG_CONFIG_HOME", hadConfig_, oldConfig_);
}

int ValidateDesktopFile(const QString& path, QString* output) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty()) return -1;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {path});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        *output = QStringLiteral("desktop-file-validate did not finish");
        return 1;
    }
    *output = QString::fromUtf8(p.readAll());
    // It exits 0 even for hints; only errors and warnings count as failures.
    const bool clean = !output->contains(QStringLiteral("error:")) && !output->contains(QStringLiteral("warning:"));
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && clean ? 0 : 1;
}

LaunchRecord LaunchWithGLib(const QString& desktopFile) {
    LaunchRecord r;
    const QString recordFile = desktopFile + QStringLiteral(".argv");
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
    if (!r.args.isEmpty()) r.cwd = r.args.takeFirst();
    return r;
}

QString RecorderPath() {
    return QStringLiteral(ZF_ARGV_RECORDER);
}
