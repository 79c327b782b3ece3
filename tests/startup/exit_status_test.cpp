// The exit code a script sees, and the command lines that `status` refuses
// before a run starts.
#include "startup/exit_status.h"

#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/qstring_print.h"

namespace {

// The first argument of ExitCode says whether a script asked for the status: with 1 the code tells
// how the run ended, with 0 it is 0 for every row. A stop signal outranks the end and gives 128
// plus its number, so SIGTERM (15) gives 143 both after RunQuit and after RunAnswered.
TEST(ExitCode, TableOfRunEndsWithAndWithoutStatus) {
    struct Case {
        RunEnd end;
        // 0 stands for no signal: RunQuit with 0 gives 4, with SIGINT (2) it gives 130.
        int signal;
        int withStatus;
    };
    const Case cases[] = {
        {RunAnswered, 0, 0},       {RunTimedOut, 0, 1},       {RunBadCommandLine, 0, 2},
        {RunIncurable, 0, 3},      {RunQuit, 0, 4},           {RunQuit, SIGINT, 130},
        {RunQuit, SIGTERM, 143},   {RunQuit, SIGHUP, 129},
        // a signal in the linger after the server answered still says the run was stopped
        {RunAnswered, SIGTERM, 143},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExitCode(1, c.end, c.signal), c.withStatus) << c.end << " " << c.signal;
        EXPECT_EQ(ExitCode(0, c.end, c.signal), 0) << c.end << " " << c.signal;
    }
}

TEST(EndOfCycle, EachEndStageHasItsEnd) {
    EXPECT_EQ(EndOfCycle(StageDone), RunAnswered);
    EXPECT_EQ(EndOfCycle(StageTimedOut), RunTimedOut);
    EXPECT_EQ(EndOfCycle(StageIncurable), RunIncurable);
    EXPECT_EQ(EndOfCycle(StageQuit), RunQuit);
}

// A signal outside the three stop signals still gets a readable text made from its number. The
// expected text is built from SIGUSR1 itself, because that number differs between platforms.
TEST(SignalName, NamesTheStopSignals) {
    EXPECT_EQ(SignalName(SIGINT), "SIGINT");
    EXPECT_EQ(SignalName(SIGTERM), "SIGTERM");
    EXPECT_EQ(SignalName(SIGHUP), "SIGHUP");
    EXPECT_EQ(SignalName(SIGUSR1), QStringLiteral("signal %1").arg(SIGUSR1));
}

// An empty fault list means that the run may start. Otherwise the list holds one message per bad
// parameter, in the order server, router, mac, so "x y", "1.2.3" and "?" give three messages at
// once.
TEST(CommandLineFaults, TableOfWhatAScriptIsToldBeforeTheRun) {
    struct Case {
        const char* name;
        QString server, router, mac;
        QStringList faults;
        // Password and broadcast stand after the faults and have defaults, so that most rows can
        // leave them out. A row that sets only the broadcast has to pass QString() for the
        // password first.
        QString password = QString();
        QString broadcast = QString();
    };
    // MACs are reported in one spelling, whatever was typed: "ff-ff-ff-ff-ff-ff" comes back as
    // FF:FF:FF:FF:FF:FF. The message for a refused password leaves its value out, while the other
    // messages quote theirs.
    const Case cases[] = {
        {"all good", "198.51.100.2", "198.51.100.1", "02:5E:10:00:00:02", {}},
        {"names are good", "nas.local", "gw", "nas", {}},
        {"no MAC is good", "nas", "", "", {}},
        {"no server", "", "", "02:5E:10:00:00:02", {"no server given: nothing to wait for"}},
        {"bad server", "300.1.1.1", "", "", {"server '300.1.1.1': not an IPv4 address or host name"}},
        {"bad router", "nas", "gw!", "", {"router 'gw!': not an IPv4 address or host name"}},
        {"short MAC", "nas", "", "02:5E:10",
         {"mac '02:5E:10' is not a MAC address: six pairs of hex digits"}},
        {"MAC name that /etc/ethers lacks", "nas", "", "other",
         {"mac 'other' is neither a MAC address nor a name in /etc/ethers"}},
        {"all at once", "x y", "1.2.3", "?",
         {"server 'x y': not an IPv4 address or host name", "router '1.2.3': not an IPv4 address or host name",
          "mac '?' is not a MAC address: six pairs of hex digits"}},
        {"password of six bytes", "nas", "", "", {}, "01:02:03:04:05:06"},
        {"password of five bytes, not told", "nas", "", "",
         {"magic packet not sent: the password must be 4 or 6 bytes written like a MAC"}, "01:02:03:04:05"},
        // no device has these: a packet would wake nothing, or everything
        {"broadcast MAC", "nas", "", "ff-ff-ff-ff-ff-ff",
         {"mac 'FF:FF:FF:FF:FF:FF' is no device's MAC address: no magic packet is sent"}},
        {"all-zero MAC", "nas", "", "000000000000",
         {"mac '00:00:00:00:00:00' is no device's MAC address: no magic packet is sent"}},
        {"ethers name of the broadcast MAC", "nas", "", "bcast",
         {"mac 'FF:FF:FF:FF:FF:FF' is no device's MAC address: no magic packet is sent"}},
        // this machine answers at once, woken or not
        {"server is this machine", "198.51.100.1", "", "02:5E:10:00:00:02", {"198.51.100.1 is this machine"}},
        {"server is loopback", "127.0.0.1", "", "", {"127.0.0.1 is this machine"}},
        {"router may be this machine", "198.51.100.2", "198.51.100.1", "", {}},
        // no single host answers a broadcast: the run would wait for ever
        {"server is the limited broadcast", "255.255.255.255", "", "", {"255.255.255.255 is a broadcast address"}},
        {"server is a subnet's broadcast", "198.51.100.127", "", "02:5E:10:00:00:02",
         {"198.51.100.127 is a broadcast address"}},
        {"a name is not looked up for its role", "bcast.lan", "", "", {}},
        // a further destination must be an address: a name would be resolved where it cannot cross
        {"subnet broadcast", "nas", "", "", {}, QString(), "198.51.100.255"},
        {"broadcast that is a name", "nas", "", "", {"broadcast 'nas': not an IPv4 address"}, QString(), "nas"},
        {"broadcast out of range", "nas", "", "", {"broadcast '198.51.100.256': not an IPv4 address"}, QString(),
         "198.51.100.256"},
    };
    // Replaces the lookup in /etc/ethers, so the rows don't depend on this machine. An empty
    // result means an unknown name, which is how "other" gets its fault.
    auto ethers = [](const QString& name) {
        if (name == u"bcast") return QStringLiteral("FF:FF:FF:FF:FF:FF");
        return name == u"nas" ? QStringLiteral("02:5E:10:00:00:02") : QString();
    };
    // Fixes which addresses belong to this machine or are broadcasts, whatever its real interfaces
    // are. Because "bcast.lan" would be answered with TargetBroadcast, the row that expects no
    // fault for it fails as soon as a name is asked for its role.
    auto roleOf = [](const IpAddress& value) {
        const QString address = value.Text();
        if (address == u"198.51.100.1" || address == u"127.0.0.1") return TargetThisMachine;
        if (address == u"198.51.100.127" || address == u"255.255.255.255" || address == u"bcast.lan")
            return TargetBroadcast;  // the name as well, should it be asked
        return TargetElsewhere;
    };
    for (const Case& c : cases) {
        Settings s;
        s.serverAddress = c.server;
        s.routerAddress = c.router;
        s.macAddress = c.mac;
        s.wakePassword = c.password;
        s.broadcastAddress = c.broadcast;
        ParseTypedAddresses(s);  // as the parser leaves them
        // The whole lists are compared, so a missing, additional or reordered message fails the
        // row.
        EXPECT_EQ(CommandLineFaults(s, ethers, roleOf), c.faults) << c.name;
    }
}

}  // namespace
