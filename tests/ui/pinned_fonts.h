#pragma once
// Pins fontconfig to the faces of Debian's fonts-dejavu-core (scripts/setup.sh
// installs it), so that the windows are laid out with the same fonts on every
// machine, whatever else it has installed. Call before the QApplication.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>

constexpr char kPinnedFontsFile[] = "zorbelfink-test-fonts.conf";

// Writes `folder`/zorbelfink-test-fonts.conf, which knows only links in `folder`/fonts to the
// package's six files, and points FONTCONFIG_FILE at it. A caller who set
// FONTCONFIG_FILE keeps it (to try the windows with other faces). Gives false,
// saying why on standard error, when the faces are not there.
inline bool PinFontsToDejaVu(const QString& folder) {
    if (!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE")) return true;
    const QString source = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
    const QStringList faces = {
        QStringLiteral("DejaVuSans.ttf"),     QStringLiteral("DejaVuSans-Bold.ttf"),
        QStringLiteral("DejaVuSansMono.ttf"), QStringLiteral("DejaVuSansMono-Bold.ttf"),
        QStringLiteral("DejaVuSerif.ttf"),    QStringLiteral("DejaVuSerif-Bold.ttf"),
    };
    const QString fonts = folder + QStringLiteral("/fonts");
    if (!QDir().mkpath(fonts)) return false;
    for (const QString& face : faces) {
        if (!QFile::link(source + face, fonts + QLatin1Char('/') + face)) {
            std::fprintf(stderr, "%s is missing: run scripts/setup.sh test (fonts-dejavu-core)\n",
                         qPrintable(source + face));
            return false;
        }
    }
    // Generic names as Debian's own rules map them; hinting as Debian's default.
    const QString conf = QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>%1</dir>
  <cachedir>%2/cache</cachedir>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Sans Serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
  </match>
</fontconfig>
)")
                             .arg(fonts, folder);
    QFile file(folder + QLatin1Char('/') + QLatin1StringView(kPinnedFontsFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0) return false;
    file.close();
    return qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
}
