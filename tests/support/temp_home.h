#pragma once
// A throw-away home for tests that write the autostart entry, desktop
// launchers or the history: HOME, XDG_CONFIG_HOME and XDG_STATE_HOME point
// into fresh folders while the object lives and are restored afterwards.
// DesktopFileProblems() checks what was written with desktop-file-validate.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <array>

class TempHome {
public:
    TempHome() {
        for (size_t i = 0; i < kNames.size(); ++i) {
            had_[i] = qEnvironmentVariableIsSet(kNames[i]);
            old_[i] = qgetenv(kNames[i]);
        }
        ok_ = dir_.isValid() && QDir().mkpath(home()) && QDir().mkpath(config()) && QDir().mkpath(state());
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state()));
    }
    ~TempHome() {
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (had_[i]) qputenv(kNames[i], old_[i]);
            else qunsetenv(kNames[i]);
        }
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    bool ok() const { return ok_; }
    QString home() const { return dir_.path() + QStringLiteral("/home"); }
    QString config() const { return dir_.path() + QStringLiteral("/config"); }
    QString state() const { return dir_.path() + QStringLiteral("/state"); }
    // Beside the three, for a test's own files.
    QString scratch() const { return dir_.path(); }

    // Writes config()/user-dirs.dirs, where the desktop folder is named.
    bool WriteUserDirs(const QByteArray& text) const {
        QFile dirs(config() + QStringLiteral("/user-dirs.dirs"));
        return dirs.open(QIODevice::WriteOnly) && dirs.write(text) == text.size();
    }

private:
    static constexpr std::array<const char*, 3> kNames = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};
    QTemporaryDir dir_;
    std::array<bool, 3> had_{};
    std::array<QByteArray, 3> old_;
    bool ok_ = false;
};

// desktop-file-validate on `path`: "" when it passes, else what it said, or
// why it could not run. A missing validator is a failure, not a skip: the
// test set-up (scripts/setup.sh) installs it. Hints alone do not fail a file.
inline QString DesktopFileProblems(const QString& path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty())
        return QStringLiteral("desktop-file-validate is not installed (desktop-file-utils; scripts/setup.sh test)");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {path});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return QStringLiteral("desktop-file-validate did not finish");
    }
    const QString said = QString::fromUtf8(p.readAll());
    const bool clean = !said.contains(QStringLiteral("error:")) && !said.contains(QStringLiteral("warning:"));
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && clean) return QString();
    return said.isEmpty() ? QStringLiteral("exit code %1").arg(p.exitCode()) : said;
}
