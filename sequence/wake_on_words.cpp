#include "sequence/wake_on_words.h"

#include <errno.h>
#include <linux/ethtool.h>

#include <QCoreApplication>

#include "sequence/errno_words.h"

namespace {

// The words are in the user's language; the commands and the mode letters stay.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(WakeOnWords)
};

// The second text has %1 twice, in the file name and in the match; a single arg call fills both.
QStringList ArmingLines(const QString& name) {
    return {
        Words::tr("  arm it now: sudo ethtool -s %1 wol g").arg(name),
        Words::tr("  and after a reboot: a systemd .link file, e.g. /etc/systemd/network/50-wol-%1.link "
                  "with [Match] OriginalName=%1 and [Link] WakeOnLan=magic")
            .arg(name),
        Words::tr("  or with NetworkManager: nmcli connection modify <its connection> "
                  "802-3-ethernet.wake-on-lan magic"),
    };
}

// The kernel's wakeup switch of the device, off: how to turn it on, now and
// at every boot.
QStringList KernelWakeupLines(const QString& name) {
    const QString file = QStringLiteral("/sys/class/net/%1/device/power/wakeup").arg(name);
    return {
        Words::tr("  enable it now: echo enabled | sudo tee %1").arg(file),
        Words::tr("  and after a reboot: a udev rule, e.g. /etc/udev/rules.d/50-wakeup-%1.rules with "
                  "ACTION==\"add\", SUBSYSTEM==\"net\", NAME==\"%1\", ATTR{device/power/wakeup}=\"enabled\"")
            .arg(name),
    };
}

}  // namespace

QString WakeOnLetters(uint32_t modes) {
    // Table order fixes the order of the letters, whatever the bit values: WAKE_MAGIC with
    // WAKE_PHY gives "pg". A bit without an entry here adds no letter.
    static const struct {
        uint32_t bit;
        char letter;
    } kLetters[] = {{WAKE_PHY, 'p'},   {WAKE_UCAST, 'u'}, {WAKE_MCAST, 'm'},       {WAKE_BCAST, 'b'},
                    {WAKE_ARP, 'a'},   {WAKE_MAGIC, 'g'}, {WAKE_MAGICSECURE, 's'}, {WAKE_FILTER, 'f'}};
    QString letters;
    for (const auto& l : kLetters)
        if (modes & l.bit) letters += QLatin1Char(l.letter);
    return letters.isEmpty() ? QStringLiteral("d") : letters;
}

QStringList WakeOnReport(const LinkFacts& link, const WakeOnFacts& facts) {
    const QString& name = link.name;
    const QString kind = link.wireless ? QStringLiteral(" (Wi-Fi)") : QString();
    // The kernel hands the setting to CAP_NET_ADMIN only (it may hold the
    // SecureOn password), so an ordinary user is told how to ask as root.
    if (facts.state != WakeOnKnown && (facts.error == EPERM || facts.error == EACCES))
        return {Words::tr("%1%2: reading the Wake-on setting needs root: sudo zorbelfink listen, or sudo ethtool %1")
                    .arg(name, kind)};
    switch (facts.state) {
    case WakeOnRefused:
        if (facts.error == EOPNOTSUPP)
            return {Words::tr("%1%2: cannot wake this machine: its driver has no Wake-on-LAN").arg(name, kind)};
        return {Words::tr("%1%2: Wake-on setting not known: %3").arg(name, kind, ErrnoWords(facts.error))};
    case WakeOnUnknown:
        return {Words::tr("%1%2: Wake-on setting not known: %3")
                    .arg(name, kind,
                         facts.error == EBADMSG ? Words::tr("the kernel's answer could not be read")
                                                : ErrnoWords(facts.error))};
    case WakeOnKnown:
        break;
    }
    const QString modes = Words::tr("Wake-on %1, supports %2")
                              .arg(WakeOnLetters(facts.active), WakeOnLetters(facts.supported));
    if (!(facts.supported & WAKE_MAGIC))
        return {Words::tr("%1%2: %3: cannot wake on a magic packet").arg(name, kind, modes)};
    const bool kernelOff = facts.kernelWakeup == KernelWakeupDisabled;
    if (facts.active & WAKE_MAGIC) {
        if (kernelOff)
            return QStringList{Words::tr("%1%2: %3, but the kernel's wakeup for its device is disabled: "
                                         "a magic packet does not wake this machine")
                                   .arg(name, kind, modes)} +
                   KernelWakeupLines(name);
        return {Words::tr("%1%2: %3: a magic packet wakes this machine").arg(name, kind, modes)};
    }
    QStringList lines = QStringList{Words::tr("%1%2: %3: magic packet wake is off").arg(name, kind, modes)} +
                        ArmingLines(name);
    if (kernelOff)
        lines += QStringList{Words::tr("  the kernel's wakeup for its device is disabled too:")} +
                 KernelWakeupLines(name);
    return lines;
}
