#include "sequence/wake_on_words.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <linux/ethtool.h>

#include "tests/support/qstring_print.h"

namespace {

TEST(WakeOnWords, LettersAsEthtoolWritesThem) {
    EXPECT_EQ(WakeOnLetters(0), "d");
    EXPECT_EQ(WakeOnLetters(WAKE_MAGIC), "g");
    // The order of the OR does not matter: letters come out from the lowest bit, WAKE_PHY as p, to
    // the highest, WAKE_FILTER as f.
    EXPECT_EQ(WakeOnLetters(WAKE_FILTER | WAKE_MAGICSECURE | WAKE_MAGIC | WAKE_ARP | WAKE_BCAST | WAKE_MCAST |
                            WAKE_UCAST | WAKE_PHY),
              "pumbagsf");
}

TEST(WakeOnWords, SaysWhetherAMagicPacketWakesAndHowToArmIt) {
    constexpr uint32_t kPumbg = WAKE_PHY | WAKE_UCAST | WAKE_MCAST | WAKE_BCAST | WAKE_MAGIC;
    const QStringList arming = {
        "  arm it now: sudo ethtool -s enp3s0 wol g",
        "  and after a reboot: a systemd .link file, e.g. /etc/systemd/network/50-wol-enp3s0.link with [Match] "
        "OriginalName=enp3s0 and [Link] WakeOnLan=magic",
        "  or with NetworkManager: nmcli connection modify <its connection> 802-3-ethernet.wake-on-lan magic",
    };
    const QStringList kernel = {
        "  enable it now: echo enabled | sudo tee /sys/class/net/enp3s0/device/power/wakeup",
        "  and after a reboot: a udev rule, e.g. /etc/udev/rules.d/50-wakeup-enp3s0.rules with ACTION==\"add\", "
        "SUBSYSTEM==\"net\", NAME==\"enp3s0\", ATTR{device/power/wakeup}=\"enabled\"",
    };
    struct Case {
        const char* name;
        bool wireless;
        WakeOnFacts facts;
        QStringList lines;
    };
    const Case cases[] = {
        {"on", false, {WakeOnKnown, 0, kPumbg, WAKE_MAGIC, {}},
         {"enp3s0: Wake-on g, supports pumbg: a magic packet wakes this machine"}},
        {"off", false, {WakeOnKnown, 0, kPumbg, 0, {}},
         QStringList{"enp3s0: Wake-on d, supports pumbg: magic packet wake is off"} + arming},
        {"other modes only", false, {WakeOnKnown, 0, kPumbg, WAKE_PHY, {}},
         QStringList{"enp3s0: Wake-on p, supports pumbg: magic packet wake is off"} + arming},
        {"no magic mode", false, {WakeOnKnown, 0, WAKE_PHY, 0, {}},
         {"enp3s0: Wake-on d, supports p: cannot wake on a magic packet"}},
        {"veth", false, {WakeOnRefused, EOPNOTSUPP, 0, 0, {}},
         {"enp3s0: cannot wake this machine: its driver has no Wake-on-LAN"}},
        {"Wi-Fi", true, {WakeOnRefused, EOPNOTSUPP, 0, 0, {}},
         {"enp3s0 (Wi-Fi): cannot wake this machine: its driver has no Wake-on-LAN"}},
        {"gone", false, {WakeOnRefused, ENODEV, 0, 0, {}},
         {"enp3s0: Wake-on setting not known: no such network interface"}},
        // the kernel gives the setting to CAP_NET_ADMIN only: the user is told how to ask
        {"ordinary user", false, {WakeOnRefused, EPERM, 0, 0, {}},
         {"enp3s0: reading the Wake-on setting needs root: sudo zorbelfink listen, or sudo ethtool enp3s0"}},
        {"ordinary user on Wi-Fi, refused access", true, {WakeOnRefused, EACCES, 0, 0, {}},
         {"enp3s0 (Wi-Fi): reading the Wake-on setting needs root: sudo zorbelfink listen, or sudo ethtool enp3s0"}},
        {"old kernel", false, {WakeOnUnknown, ENOENT, 0, 0, {}},
         {"enp3s0: Wake-on setting not known: no such file or directory"}},
        {"bad answer", false, {WakeOnUnknown, EBADMSG, 0, 0, {}},
         {"enp3s0: Wake-on setting not known: the kernel's answer could not be read"}},
        // the device's kernel wakeup, a common reason a set Wake-on still does not wake
        {"armed, kernel wakeup enabled", false, {WakeOnKnown, 0, kPumbg, WAKE_MAGIC, {}, KernelWakeupEnabled},
         {"enp3s0: Wake-on g, supports pumbg: a magic packet wakes this machine"}},
        {"armed, kernel wakeup disabled", false, {WakeOnKnown, 0, kPumbg, WAKE_MAGIC, {}, KernelWakeupDisabled},
         QStringList{"enp3s0: Wake-on g, supports pumbg, but the kernel's wakeup for its device is disabled: a "
                     "magic packet does not wake this machine"} +
             kernel},
        {"off, kernel wakeup disabled too", false, {WakeOnKnown, 0, kPumbg, 0, {}, KernelWakeupDisabled},
         QStringList{"enp3s0: Wake-on d, supports pumbg: magic packet wake is off"} + arming +
             QStringList{"  the kernel's wakeup for its device is disabled too:"} + kernel},
        {"no magic mode, kernel wakeup disabled", false, {WakeOnKnown, 0, WAKE_PHY, 0, {}, KernelWakeupDisabled},
         {"enp3s0: Wake-on d, supports p: cannot wake on a magic packet"}},
    };
    for (const Case& c : cases) {
        LinkFacts link;
        link.name = QStringLiteral("enp3s0");
        link.wireless = c.wireless;
        EXPECT_EQ(WakeOnReport(link, c.facts), c.lines) << c.name;
    }
}

}  // namespace
