#pragma once
// The Wake-on setting of each Ethernet interface, read from the kernel's
// ethtool generic-netlink family (the kernel answers CAP_NET_ADMIN only), and the
// interfaces themselves from /sys/class/net. Reading the answer is kept apart
// from the socket so that recorded answers can be read back in tests.
//
// The answer to ETHTOOL_MSG_WOL_GET is one netlink message:
//   nlmsghdr (16 bytes: length, type = the family's id, flags, seq, pid)
//   genlmsghdr (4 bytes: cmd = ETHTOOL_MSG_WOL_GET_REPLY, version, 2 reserved)
//   attributes, each nlattr (2 bytes length, 2 bytes type) padded to 4 bytes:
//     ETHTOOL_A_WOL_HEADER (nested): DEV_INDEX u32, DEV_NAME string
//     ETHTOOL_A_WOL_MODES (nested bitset): SIZE u32 (bits), and either
//       VALUE and MASK (compact form, u32 words: the active and the supported
//       WAKE_* bits) or BITS (one BIT nest per supported mode: INDEX u32,
//       NAME string, VALUE flag when active)
//     ETHTOOL_A_WOL_SOPASS (binary, only for CAP_NET_ADMIN; never read here)
// A driver without Wake-on-LAN (veth, most Wi-Fi) answers with an NLMSG_ERROR
// message instead, whose error is -EOPNOTSUPP.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

enum WakeOnState {
    WakeOnUnknown,  // no answer that could be read (no ethtool netlink, a bad message)
    WakeOnKnown,    // supported and active modes below
    WakeOnRefused,  // the kernel said no: `error` (EOPNOTSUPP: the driver has no Wake-on)
};

// The kernel's own switch for letting a device wake the machine
// (/sys/class/net/IF/device/power/wakeup). Many drivers leave it disabled, and
// then a set Wake-on still does not wake the machine.
enum KernelWakeup {
    KernelWakeupUnknown,  // no such file: a virtual link, or no power management
    KernelWakeupEnabled,
    KernelWakeupDisabled,
};

struct WakeOnFacts {
    WakeOnState state = WakeOnUnknown;
    int error = 0;           // errno of a refusal, or of the socket when unknown
    uint32_t supported = 0;  // WAKE_* bits of linux/ethtool.h
    uint32_t active = 0;
    QString interfaceName;  // as the answer names it; may be empty
    KernelWakeup kernelWakeup = KernelWakeupUnknown;
};

// Reads one datagram of the family `familyId` (0: any). Several messages in
// it are read in turn; the first reply or error decides.
WakeOnFacts ParseWakeOnAnswer(const QByteArray& datagram, uint16_t familyId);

// The generic netlink controller's answer to CTRL_CMD_GETFAMILY: the
// family's id, or 0 and `error` (the kernel's refusal, ENOENT when the answer
// names no id, EBADMSG when it cannot be read).
uint16_t ParseFamilyAnswer(const QByteArray& answer, int* error);

// The kernel wakeup switch of the device of `interfaceName`, read below
// `sysfsRoot` (a test's tree in place of /sys). /sys shows the links of the
// network namespace it was mounted in, which is where listen mode runs.
KernelWakeup ReadKernelWakeup(const QString& interfaceName, const QString& sysfsRoot = QStringLiteral("/sys"));

// Asks the kernel about `interfaceName`, its Wake-on setting bounded to about
// half a second, and reads its kernel wakeup switch below /sys. `answer`, when
// given, receives the datagram read (to record it).
WakeOnFacts QueryWakeOn(const QString& interfaceName, QByteArray* answer = nullptr);

struct LinkFacts {
    QString name;
    QString mac;            // upper case with colons; empty when the link has none
    bool ethernet = false;  // an Ethernet-type link (Wi-Fi included), not loopback
    bool wireless = false;  // Wi-Fi
    bool carrier = false;
    bool up = false;
};

// Every link of this machine, in the order the kernel lists them.
QList<LinkFacts> MachineLinks();
