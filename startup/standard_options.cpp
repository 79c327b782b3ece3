/*
 * Answers a lone help or version request with text on a stream and an exit status. UsageText and
 * VersionText build the whole text first, and PrintStandardOption then writes it in one go and
 * flushes it, so that a failed write still shows in the status. IsStandardOption asks the same
 * question of the first parameter without printing. No state is kept between calls, but the usage
 * comes out translated only if a translator was installed before.
 */
#include "startup/standard_options.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <cerrno>
#include <cstring>

// The whole text is one catalogue entry, looked up by its exact English wording. After any edit
// here an older translation no longer matches, and the user gets the English text.
QString UsageText() {
    // The keywords stay as they are in every language: only they are parsed.
    return QCoreApplication::translate("Usage",
        "Usage: zorbelfink [KEYWORD [VALUE]...]...\n"
        "       zorbelfink listen [timeout MS] [wakeport PORT]\n"
        "       zorbelfink --help | --version\n"
        "Wakes a computer with a wake-on-LAN magic packet and waits until it answers\n"
        "a ping. Without keywords it opens configuration mode. On the machine that\n"
        "should wake, `listen` tells its Wake-on setting and every magic packet that\n"
        "arrives.\n"
        "\n"
        "Keywords (any case):\n"
        "  server ADDRESS     address or name of the computer to wake (also server_ip)\n"
        "  mac MAC            its MAC address or /etc/ethers name (also server_mac)\n"
        "  router ADDRESS     an always-on device to ping first (also router_ip)\n"
        "  adapter PATTERN    a local address to hold, as 192.168.*.* (also adapter_ip)\n"
        "  retry MS           length of one check, at least 1200\n"
        "  linger MS          how long the window stays after success (default -1000)\n"
        "  slow               every check waits its full retry time\n"
        "  all                not done while the adapter or router LED is red\n"
        "  quick              ping the sleeping server ten times a second, go on at once\n"
        "  history            learn and predict the server's wake-up times\n"
        "  clear              with history: start the history file afresh\n"
        "  border N           0 no window, 1 no border, 2 tool frame (also window)\n"
        "  color FRONT BACK   text and background colours as $BBGGRR\n"
        "  black              white text on black\n"
        "  gui                configuration mode\n"
        "  help               the full help text (also ? and /?)\n"
        "  timeout MS         give up when the server has not answered by then\n"
        "  status             an exit code that tells how the run ended\n"
        "  verify             an answer from a MAC not the woken one does not count\n"
        "  service PORT       awake only once this TCP port accepts a connection\n"
        "  wakeport PORT      UDP port of the magic packet (default 0, 9 unprivileged)\n"
        "  password HEX|@FILE SecureOn password, 4 or 6 bytes like a MAC, or a 0600 file\n"
        "  broadcast ADDRESS  also send the packet here (as 192.168.1.255)\n"
        "\n"
        "Options (as the first parameter):\n"
        "  -h, --help         this text\n"
        "  -V, --version      the version\n"
        "\n"
        "More in `zorbelfink help` and `man zorbelfink`; what setcap cap_net_raw+ep\n"
        "gives the program is in the manual page under PING PERMISSIONS.\n");
}

QString VersionText() {
    // qVersion() names the Qt library loaded at run time, which can be newer than the one compiled
    // against. ZF_VERSION has to be a string literal, since it is joined to its neighbours at
    // compile time.
    return QStringLiteral("zorbelfink " ZF_VERSION "\nQt %1\n").arg(QLatin1String(qVersion()));
}

// The comparison is exact and minds case, so "--HELP" gives false. The spellings are listed again
// in PrintStandardOption, and both lists must change together.
bool IsStandardOption(const QStringList& params) {
    if (params.isEmpty()) return false;
    const QString& first = params.first();
    return first == u"--help" || first == u"-h" || first == u"--version" || first == u"-V";
}

int PrintStandardOption(const QStringList& params, std::FILE* out, std::FILE* err) {
    if (params.isEmpty()) return -1;
    const QString& first = params.first();
    QString text;
    if (first == u"--help" || first == u"-h") {
        text = UsageText();
    } else if (first == u"--version" || first == u"-V") {
        text = VersionText();
    } else {
        return -1;
    }
    // A full disk or a closed pipe must not pass for an answer.
    errno = 0;
    // Success here may only mean that the stream's buffer took the text; the flush below finds out
    // whether it could be written.
    const bool written = std::fputs(text.toLocal8Bit().constData(), out) >= 0;
    // The flush stands first so that it runs even after a failed fputs. On a full disk fputs can
    // succeed and fflush then fail with ENOSPC, which leads to status 1.
    if (std::fflush(out) == 0 && written && !std::ferror(out)) return 0;
    // Saved before fprintf can change errno. EIO stands in when the stream reports an error but no
    // cause was set.
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(err, "zorbelfink: write error: %s\n", std::strerror(error));
    std::fflush(err);
    return 1;
}
