// The interface list and the route socket that the probes keep between
// calls: a change made between two calls is seen by the second one at once,
// and each network namespace has facts of its own.
#include <gtest/gtest.h>

#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "common/ip_address.h"
#include "probes/adapter_check.h"
#include "probes/address.h"
#include "probes/address_role.h"
#include "probes/interface_snapshot.h"
#include "probes/route_lookup.h"
#include "probes/wake_on.h"
#include "tests/support/netns.h"

namespace {

const char* kNearMac = "02:00:00:00:00:11";

QStringList BroadcastNames() {
    QStringList names;
    for (const BroadcastInterface& item : BroadcastInterfaces()) names.append(item.name);
    return names;
}

AddressRole Role(const char* address) { return RoleOfAddress(PackIPv4(QString::fromLatin1(address))); }

// The carrier as a fresh ioctl gives it, once it reads `wanted` (the kernel
// sets it a moment after the far end changes); false when it never does.
bool FreshCarrierBecomes(const QString& name, bool wanted) {
    for (int i = 0; i < 300; ++i) {
        for (const LinkFacts& link : MachineLinks())
            if (link.name == name && link.carrier == wanted) return true;
        usleep(10 * 1000);
    }
    return false;
}

class KeptInterfaceFacts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunsAsRoot()) GTEST_SKIP() << "network namespace tests need root; run the suite as root";
        near_ = lab_.Add("n");
        far_ = lab_.Add("f");
        ASSERT_FALSE(near_.empty() || far_.empty()) << "could not make network namespaces";
        for (const std::string& ns : {near_, far_}) NetnsLab::Exec(ns, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1");
        ASSERT_TRUE(NetnsLab::Ip(near_, std::string("link add zc0 address ") + kNearMac +
                                            " type veth peer name zd0 netns " + far_));
        ASSERT_TRUE(NetnsLab::Ip(near_, "addr add 198.51.100.1/25 dev zc0"));
        ASSERT_TRUE(NetnsLab::Ip(far_, "addr add 198.51.100.2/25 dev zd0"));
        ASSERT_TRUE(NetnsLab::Ip(near_, "link set zc0 up"));
        ASSERT_TRUE(NetnsLab::Ip(far_, "link set zd0 up"));
    }

    NetnsLab lab_;
    std::string near_;
    std::string far_;
};

TEST_F(KeptInterfaceFacts, AChangeBetweenTwoCallsIsSeenByTheSecond) {
    NetnsEnter inside(near_);
    ASSERT_TRUE(inside.ok());
    const QStringList before = {QStringLiteral("198.51.100.1")};
    ASSERT_EQ(LocalIPv4Addresses(), before);
    ASSERT_EQ(LocalIPv4Addresses(), before);  // now from the kept list

    ASSERT_TRUE(NetnsLab::Ip(near_, "addr add 198.51.100.77/25 dev zc0"));
    EXPECT_EQ(LocalIPv4Addresses(), (QStringList{"198.51.100.1", "198.51.100.77"}));
    EXPECT_EQ(Role("198.51.100.77"), AddressThisMachine);
    EXPECT_EQ(ArpLookupMac(QStringLiteral("198.51.100.77")), QString::fromLatin1(kNearMac).toUpper());
    EXPECT_EQ(MatchAdapter(QStringLiteral("198.51.100.77")), AdapterMatched);

    ASSERT_TRUE(NetnsLab::Ip(near_, "addr del 198.51.100.77/25 dev zc0"));
    EXPECT_EQ(LocalIPv4Addresses(), before);
    EXPECT_EQ(Role("198.51.100.77"), AddressElsewhere);
    EXPECT_EQ(Role("198.51.100.127"), AddressBroadcast);

    ASSERT_TRUE(NetnsLab::Ip(near_, "link set zc0 down"));
    EXPECT_TRUE(LocalIPv4Addresses().isEmpty());
    EXPECT_TRUE(BroadcastNames().isEmpty());
    EXPECT_EQ(Role("198.51.100.1"), AddressElsewhere);

    // A new name: the index stays, the old name is gone.
    const unsigned index = if_nametoindex("zc0");
    ASSERT_NE(index, 0u);
    EXPECT_EQ(InterfaceIndexOf(QStringLiteral("zc0")), index);
    ASSERT_TRUE(NetnsLab::Ip(near_, "link set zc0 name zc9"));
    EXPECT_EQ(InterfaceIndexOf(QStringLiteral("zc9")), index);
    EXPECT_EQ(InterfaceIndexOf(QStringLiteral("zc0")), 0u);
    EXPECT_EQ(InterfaceNameOf(static_cast<int>(index)), QStringLiteral("zc9"));
    EXPECT_EQ(InterfaceName(static_cast<int>(index)), QStringLiteral("zc9"));

    ASSERT_TRUE(NetnsLab::Ip(near_, "link set zc9 up"));
    EXPECT_EQ(BroadcastNames(), QStringList{QStringLiteral("zc9")});
    EXPECT_EQ(LocalIPv4Addresses(), before);

    // The carrier follows the far end, as soon as a fresh look shows it.
    ASSERT_TRUE(NetnsLab::Ip(far_, "link set zd0 down"));
    ASSERT_TRUE(FreshCarrierBecomes(QStringLiteral("zc9"), false));
    EXPECT_EQ(InterfaceCarrier(QStringLiteral("zc9")), 0);
    ASSERT_TRUE(NetnsLab::Ip(far_, "link set zd0 up"));
    ASSERT_TRUE(FreshCarrierBecomes(QStringLiteral("zc9"), true));
    EXPECT_EQ(InterfaceCarrier(QStringLiteral("zc9")), 1);
    EXPECT_EQ(InterfaceCarrier(QStringLiteral("zc0")), -1);
}

TEST_F(KeptInterfaceFacts, RoutesAreAskedOnTheKeptSocketAndFollowTheTable) {
    NetnsEnter inside(near_);
    ASSERT_TRUE(inside.ok());
    const uint32_t target = PackIPv4(QStringLiteral("198.51.100.100"));
    RouteAnswer route = LookupRoute(target);
    ASSERT_EQ(route.found, 1);
    EXPECT_EQ(route.type, RTN_UNICAST);
    EXPECT_EQ(route.gateway, 0u);
    EXPECT_EQ(InterfaceName(route.interfaceIndex), QStringLiteral("zc0"));

    ASSERT_TRUE(NetnsLab::Ip(near_, "route add 198.51.100.100/32 via 198.51.100.2"));
    route = LookupRoute(target);
    EXPECT_EQ(route.gateway, PackIPv4(QStringLiteral("198.51.100.2")));
    ASSERT_TRUE(NetnsLab::Ip(near_, "route del 198.51.100.100/32"));
    EXPECT_EQ(LookupRoute(target).gateway, 0u);
    // No route at all is an answer too, and the socket goes on answering.
    EXPECT_EQ(LookupRoute(PackIPv4(QStringLiteral("198.51.100.200"))).found, 0);
    EXPECT_EQ(LookupRoute(target).found, 1);
}

// The same calls from the same thread after it moved, and from a thread that
// lives in the other namespace meanwhile: each gets its own namespace's facts.
TEST_F(KeptInterfaceFacts, EachNamespaceHasFactsOfItsOwn) {
    const uint32_t far = PackIPv4(QStringLiteral("198.51.100.2"));
    auto expectNear = [&] {
        EXPECT_EQ(LocalIPv4Addresses(), QStringList{QStringLiteral("198.51.100.1")});
        EXPECT_EQ(Role("198.51.100.2"), AddressElsewhere);
        EXPECT_EQ(LookupRoute(far).type, RTN_UNICAST);
        EXPECT_EQ(BroadcastNames(), QStringList{QStringLiteral("zc0")});
    };
    auto expectFar = [&] {
        EXPECT_EQ(LocalIPv4Addresses(), QStringList{QStringLiteral("198.51.100.2")});
        EXPECT_EQ(Role("198.51.100.2"), AddressThisMachine);
        EXPECT_EQ(LookupRoute(far).type, RTN_LOCAL);
        EXPECT_EQ(BroadcastNames(), QStringList{QStringLiteral("zd0")});
    };
    NetnsEnter inside(near_);
    ASSERT_TRUE(inside.ok());
    {
        SCOPED_TRACE("near");
        expectNear();
    }
    {
        SCOPED_TRACE("moved to the far side");
        NetnsEnter across(far_);
        ASSERT_TRUE(across.ok());
        expectFar();
    }
    {
        SCOPED_TRACE("back on the near side");
        expectNear();
    }
    SCOPED_TRACE("a thread on the far side, then this one again");
    std::thread other([&] {
        NetnsEnter across(far_);
        ASSERT_TRUE(across.ok());
        expectFar();
    });
    other.join();
    expectNear();
}

// A child made by fork shares its parent's kept sockets and its thread's
// /proc folder unless it opens its own: moved to the far side, it must get
// the far side's facts, and the parent must keep its own.
TEST_F(KeptInterfaceFacts, AChildMadeByForkKeepsFactsOfItsOwn) {
    NetnsEnter inside(near_);
    ASSERT_TRUE(inside.ok());
    const uint32_t far = PackIPv4(QStringLiteral("198.51.100.2"));
    ASSERT_EQ(LocalIPv4Addresses(), QStringList{QStringLiteral("198.51.100.1")});
    ASSERT_EQ(LookupRoute(far).type, RTN_UNICAST);
    const std::string target = "/run/netns/" + far_;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int space = open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (space < 0 || setns(space, CLONE_NEWNET) != 0) _exit(2);
        const bool own = LocalIPv4Addresses() == QStringList{QStringLiteral("198.51.100.2")} &&
                         LookupRoute(far).type == RTN_LOCAL;
        _exit(own ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the child got its parent's facts; 2: it could not move";
    EXPECT_EQ(LocalIPv4Addresses(), QStringList{QStringLiteral("198.51.100.1")});
    EXPECT_EQ(LookupRoute(far).type, RTN_UNICAST);
}

}  // namespace
