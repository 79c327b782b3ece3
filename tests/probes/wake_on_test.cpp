// The Wake-on answer read back from bytes: two answers recorded from a kernel
// (a veth, and a name no link has) and replies built here from the attribute
// layout that probes/wake_on.h describes, as a driver with Wake-on-LAN sends them.
#include "probes/wake_on.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <linux/ethtool.h>
#include <linux/ethtool_netlink.h>
#include <linux/genetlink.h>
#include <linux/netlink.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

namespace {

constexpr uint16_t kFamily = 0x15;  // the ethtool family's id on the recording kernel

// Recorded: ETHTOOL_MSG_WOL_GET for the veth "zv0", answered with NLMSG_ERROR
// -EOPNOTSUPP (0xffffffa1) and the request quoted after it.
const char kVethAnswer[] =
    "\x3c\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\xe9\x17\x00\x00\xa1\xff\xff\xff\x28\x00\x00\x00"
    "\x15\x00\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x09\x01\x00\x00\x14\x00\x01\x80\x08\x00\x02\x00"
    "\x7a\x76\x30\x00\x08\x00\x03\x00\x01\x00\x00\x00";
// Recorded: the same request for "nothere": -ENODEV (0xffffffed).
const char kNoSuchLinkAnswer[] =
    "\x40\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\xf9\x17\x00\x00\xed\xff\xff\xff\x2c\x00\x00\x00"
    "\x15\x00\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x09\x01\x00\x00\x18\x00\x01\x80\x0c\x00\x02\x00"
    "\x6e\x6f\x74\x68\x65\x72\x65\x00\x08\x00\x03\x00\x01\x00\x00\x00";

// Found by fuzzing: an acknowledgement, then an error whose code is INT_MIN,
// which has no errno to negate into.
const char kNoErrnoAnswer[] =
    "\x20\x00\x00\x00\x02\x00\x48\x00\x00\x00\x14\x00\x00\x18\xff\xff\x00\x00\x00\x00\x14\xdb\x00\x00"
    "\x00\xc9\x65\x68\x00\xb9\x31\x05\x20\x00\x00\x00\x02\x00\x48\x00\x00\x00\x14\x00\x00\x18\xff\xff"
    "\x00\x00\x00\x80\x14\xdb\x00\x00\x00\xc9\x65\x68\x00\xb9\x31\x05";

QByteArray Recorded(const char* bytes, size_t size) { return QByteArray(bytes, static_cast<qsizetype>(size - 1)); }

// nlattr: 2 bytes length (header included), 2 bytes type, payload padded to 4.
QByteArray Attr(uint16_t type, const QByteArray& payload) {
    QByteArray out(4, '\0');
    const uint16_t length = static_cast<uint16_t>(4 + payload.size());
    std::memcpy(out.data(), &length, 2);
    std::memcpy(out.data() + 2, &type, 2);
    out += payload;
    while (out.size() % 4 != 0) out.append('\0');
    return out;
}

QByteArray U32(uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }

QByteArray Nested(uint16_t type, const QByteArray& inner) { return Attr(type | NLA_F_NESTED, inner); }

// nlmsghdr (16 bytes) and genlmsghdr (cmd, version 1, two reserved bytes).
QByteArray Message(uint16_t type, const QByteArray& attributes, uint8_t cmd = ETHTOOL_MSG_WOL_GET_REPLY) {
    QByteArray out(20, '\0');
    const uint32_t length = static_cast<uint32_t>(20 + attributes.size());
    const uint32_t seq = 2;
    std::memcpy(out.data(), &length, 4);
    std::memcpy(out.data() + 4, &type, 2);
    std::memcpy(out.data() + 8, &seq, 4);
    out[16] = static_cast<char>(cmd);
    out[17] = 1;
    return out + attributes;
}

QByteArray Header(const char* name) {
    return Nested(ETHTOOL_A_WOL_HEADER,
                  Attr(ETHTOOL_A_HEADER_DEV_INDEX, U32(2)) + Attr(ETHTOOL_A_HEADER_DEV_NAME, QByteArray(name) + '\0'));
}

// The compact form: SIZE in bits, VALUE the active modes, MASK the supported ones.
QByteArray CompactReply(const char* name, uint32_t supported, uint32_t active) {
    return Message(kFamily, Header(name) + Nested(ETHTOOL_A_WOL_MODES, Attr(ETHTOOL_A_BITSET_SIZE, U32(8)) +
                                                                        Attr(ETHTOOL_A_BITSET_VALUE, U32(active)) +
                                                                        Attr(ETHTOOL_A_BITSET_MASK, U32(supported))));
}

// The verbose form: one BIT per supported mode, with a VALUE flag when active.
QByteArray VerboseReply(const char* name) {
    auto bit = [](uint32_t index, const char* modeName, bool active) {
        QByteArray fields = Attr(ETHTOOL_A_BITSET_BIT_INDEX, U32(index)) +
                            Attr(ETHTOOL_A_BITSET_BIT_NAME, QByteArray(modeName) + '\0');
        if (active) fields += Attr(ETHTOOL_A_BITSET_BIT_VALUE, QByteArray());
        return Nested(ETHTOOL_A_BITSET_BITS_BIT, fields);
    };
    const QByteArray bits = bit(0, "phy", false) + bit(5, "magic", true);
    return Message(kFamily, Header(name) + Nested(ETHTOOL_A_WOL_MODES, Attr(ETHTOOL_A_BITSET_SIZE, U32(8)) +
                                                                        Nested(ETHTOOL_A_BITSET_BITS, bits)));
}

// nlmsghdr, the error (0: an acknowledgement), the request's header quoted.
QByteArray ErrorAnswer(int32_t error) {
    QByteArray out(36, '\0');
    const uint32_t length = 36;
    const uint16_t type = NLMSG_ERROR;
    std::memcpy(out.data(), &length, 4);
    std::memcpy(out.data() + 4, &type, 2);
    std::memcpy(out.data() + 16, &error, 4);
    return out;
}

QByteArray Ack() { return ErrorAnswer(0); }

TEST(WakeOnAnswer, ReadsRecordedAndBuiltAnswers) {
    constexpr uint32_t kPumbg = WAKE_PHY | WAKE_UCAST | WAKE_MCAST | WAKE_BCAST | WAKE_MAGIC;
    struct Case {
        const char* name;
        QByteArray datagram;
        WakeOnState state;
        int error;
        uint32_t supported, active;
        const char* link;
    };
    const QByteArray on = CompactReply("eth0", kPumbg, WAKE_MAGIC);
    const Case cases[] = {
        {"veth has no Wake-on", Recorded(kVethAnswer, sizeof kVethAnswer), WakeOnRefused, EOPNOTSUPP, 0, 0, ""},
        {"no such link", Recorded(kNoSuchLinkAnswer, sizeof kNoSuchLinkAnswer), WakeOnRefused, ENODEV, 0, 0, ""},
        {"magic on", on, WakeOnKnown, 0, kPumbg, WAKE_MAGIC, "eth0"},
        {"magic off", CompactReply("enp3s0", kPumbg, 0), WakeOnKnown, 0, kPumbg, 0, "enp3s0"},
        {"no magic among the modes", CompactReply("eth1", WAKE_PHY, WAKE_PHY), WakeOnKnown, 0, WAKE_PHY, WAKE_PHY, "eth1"},
        {"verbose bit list", VerboseReply("eth2"), WakeOnKnown, 0, WAKE_PHY | WAKE_MAGIC, WAKE_MAGIC, "eth2"},
        {"acknowledgement before the reply", Ack() + on, WakeOnKnown, 0, kPumbg, WAKE_MAGIC, "eth0"},
        {"cut short", on.left(on.size() - 6), WakeOnUnknown, EBADMSG, 0, 0, ""},
        {"another family's message", Message(kFamily + 1, on.mid(20)), WakeOnUnknown, EBADMSG, 0, 0, ""},
        {"another command", Message(kFamily, on.mid(20), ETHTOOL_MSG_LINKINFO_GET_REPLY), WakeOnUnknown, EBADMSG, 0, 0, ""},
        {"nothing", QByteArray(), WakeOnUnknown, EBADMSG, 0, 0, ""},
        {"permission refused", ErrorAnswer(-EPERM), WakeOnRefused, EPERM, 0, 0, ""},
        {"an error without an errno", Recorded(kNoErrnoAnswer, sizeof kNoErrnoAnswer), WakeOnUnknown, EBADMSG, 0, 0, ""},
        {"an error of a positive number", ErrorAnswer(5), WakeOnUnknown, EBADMSG, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WakeOnFacts facts = ParseWakeOnAnswer(c.datagram, kFamily);
        EXPECT_EQ(facts.state, c.state);
        EXPECT_EQ(facts.error, c.error);
        EXPECT_EQ(facts.supported, c.supported);
        EXPECT_EQ(facts.active, c.active);
        EXPECT_EQ(facts.interfaceName, QString::fromLatin1(c.link));
    }
}

// The controller's answer to CTRL_CMD_GETFAMILY for "ethtool".
TEST(FamilyAnswer, GivesTheIdOrWhyNot) {
    const QByteArray name = Attr(CTRL_ATTR_FAMILY_NAME, QByteArray("ethtool") + '\0');
    const uint16_t id = kFamily;
    const QByteArray named =
        Message(GENL_ID_CTRL, name + Attr(CTRL_ATTR_FAMILY_ID, QByteArray(reinterpret_cast<const char*>(&id), 2)),
                CTRL_CMD_NEWFAMILY);
    QByteArray lengthZero = named;
    std::memset(lengthZero.data(), 0, 4);
    struct Case {
        const char* name;
        QByteArray answer;
        uint16_t family;
        int error;
    } cases[] = {
        {"the id", named, kFamily, 0},
        {"no id", Message(GENL_ID_CTRL, name, CTRL_CMD_NEWFAMILY), 0, ENOENT},
        {"no such family", ErrorAnswer(-ENOENT), 0, ENOENT},
        {"nothing", QByteArray(), 0, EBADMSG},
        // A header claiming no length once made the attributes' length wrap
        // around and their reading run off the datagram.
        {"a header of length 0", lengthZero, 0, EBADMSG},
        {"an error without an errno", ErrorAnswer(INT32_MIN), 0, EBADMSG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = -1;
        EXPECT_EQ(ParseFamilyAnswer(c.answer, &error), c.family);
        EXPECT_EQ(error, c.error);
    }
}

// The kernel wakeup switch from a small tree laid out as /sys is: the class
// entry and "device" are links into the device tree, as the kernel makes them.
TEST(KernelWakeup, ReadFromTheDevicesPowerFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto device = [&](const char* name, const char* pciSlot, const QByteArray& wakeup) {
        const QString dev = root.filePath(QStringLiteral("devices/pci0000:00/") + QLatin1String(pciSlot));
        ASSERT_TRUE(QDir().mkpath(dev + QStringLiteral("/power")));
        ASSERT_TRUE(QDir().mkpath(dev + QStringLiteral("/net/") + QLatin1String(name)));
        ASSERT_TRUE(QFile::link(dev, dev + QStringLiteral("/net/") + QLatin1String(name) + QStringLiteral("/device")));
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("class/net"))));
        ASSERT_TRUE(QFile::link(dev + QStringLiteral("/net/") + QLatin1String(name),
                                root.filePath(QStringLiteral("class/net/") + QLatin1String(name))));
        if (wakeup.isNull()) return;
        QFile file(dev + QStringLiteral("/power/wakeup"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(wakeup);
    };
    device("enp3s0", "0000:03:00.0", "disabled\n");
    device("enp4s0", "0000:04:00.0", "enabled\n");
    device("enp5s0", "0000:05:00.0", QByteArray());  // no power/wakeup: cannot wake
    device("enp6s0", "0000:06:00.0", "on\n");
    // A virtual link has no device at all.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("class/net/veth0"))));
    const struct {
        const char* name;
        KernelWakeup expected;
    } cases[] = {
        {"enp3s0", KernelWakeupDisabled}, {"enp4s0", KernelWakeupEnabled}, {"enp5s0", KernelWakeupUnknown},
        {"enp6s0", KernelWakeupUnknown},  {"veth0", KernelWakeupUnknown},  {"gone", KernelWakeupUnknown},
        // a name that would leave the folder is no link's name
        {"../../devices/pci0000:00/0000:03:00.0/net/enp3s0", KernelWakeupUnknown}, {"", KernelWakeupUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadKernelWakeup(QLatin1String(c.name), root.path()), c.expected) << c.name;
}

}  // namespace
