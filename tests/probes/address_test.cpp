/*
 * Checks the reading and packing of IPv4 texts, the MAC and host name texts, and the look-ups that
 * run on helper threads. The loopback tests ask the system's own resolver, so they depend on its
 * set-up. The RunBounded tests use real sleeps, and their limits leave room between the time a
 * call should take and the time it would take if it waited for the helper.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "probes/address.h"
#include "probes/host_lookup.h"
#include "tests/support/thread_count.h"
#include "probes/bounded_call.h"

namespace {

struct ValidityCase {
    const char* text;
    int valid;
};

const ValidityCase kValidity[] = {
    {"192.168.0.6", 1},      {"0.0.0.0", 0},         {"000.000.000.000", 1},
    {"000.0.0.0", 1},        {"255.255.255.255", 1}, {"010.001.000.255", 1},
    {"256.1.1.1", 0},        {"1.2.3.256", 0},       {"1.2.3", 0},
    {"1.2.3.4.", 0},         {"1.2.3.4.5", 0},       {"1..2.3", 0},
    {".1.2.3", 0},           {" 1.2.3.4", 0},        {"1.2.3.4 ", 0},
    {"1.2. 3.4", 0},         {"", 0},                {"1.2.3.0012", 0},
    {"+1.2.3.4", 0},         {"-1.2.3.4", 0},        {"a.b.c.d", 0},
    {"999.1.1.1", 0},
};

TEST(IsValidIPv4, FollowsTheDottedQuadRules) {
    for (const ValidityCase& c : kValidity)
        EXPECT_EQ(IsValidIPv4(QString::fromLatin1(c.text)), c.valid) << '"' << c.text << '"';
}

TEST(IsValidIPv4, RefusesDigitsOutsideAscii) {
    // Arabic-Indic digit one and a full-width digit one stand for "1".
    EXPECT_EQ(IsValidIPv4(QString::fromUtf8("\u0661.2.3.4")), 0);
    EXPECT_EQ(IsValidIPv4(QString::fromUtf8("1.2.3.\uFF11")), 0);
}

TEST(PackIPv4, PutsTheFirstFieldInTheLowestByte) {
    uint32_t value = PackIPv4(QStringLiteral("192.168.0.6"));
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4);
    EXPECT_EQ(bytes[0], 192);
    EXPECT_EQ(bytes[1], 168);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 6);
    // Padded fields are read as decimal. A C library parser such as inet_addr takes 010 for octal
    // 8, hence the comparison with the unpadded text.
    EXPECT_EQ(PackIPv4(QStringLiteral("010.001.000.255")), AddressFromText(QStringLiteral("10.1.0.255")));
    // AddressFromText gives the same value for rejected text, so all ones alone does not tell an
    // error from this address.
    EXPECT_EQ(PackIPv4(QStringLiteral("255.255.255.255")), 0xFFFFFFFFu);
}

TEST(AddressFromText, GivesAllOnesForTextThePlatformRejects) {
    EXPECT_EQ(AddressFromText(QStringLiteral("not an address")), 0xFFFFFFFFu);
    EXPECT_EQ(AddressFromText(QStringLiteral("192.168.0.6")), PackIPv4(QStringLiteral("192.168.0.6")));
}

TEST(MacText, WritesUpperCasePairsJoinedByColons) {
    const unsigned char bytes[6] = {0xD0, 0x50, 0x0A, 0x48, 0xE1, 0x00};
    EXPECT_EQ(MacText(bytes, 6), QStringLiteral("D0:50:0A:48:E1:00"));
    EXPECT_EQ(MacText(bytes, 0), QString());
}

TEST(ReverseLookupName, NamesLoopbackFromTheHostsFile) {
    EXPECT_FALSE(ReverseLookupName(QStringLiteral("127.0.0.1")).isEmpty());
}

TEST(ResolveHostAddress, FindsLoopbackAndGivesEmptyTextForNoName) {
    EXPECT_EQ(ResolveHostAddress(QString()), QString());
    EXPECT_EQ(ResolveHostAddress(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
}

TEST(CutHostName, KeepsTheFirstFifteenCharacters) {
    EXPECT_EQ(CutHostName(QStringLiteral("mediaserver-upstairs")), QStringLiteral("mediaserver-ups"));
    EXPECT_EQ(CutHostName(QStringLiteral("nas")), QStringLiteral("nas"));
    // The length counts UTF-16 units: é is one of them, though two bytes in UTF-8.
    EXPECT_EQ(CutHostName(QString::fromUtf8("é").repeated(20)).size(), 15);
}

TEST(RunBounded, AbandonsALookupThatOverrunsItsBound) {
    auto start = std::chrono::steady_clock::now();
    QString text = RunBounded(
        [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return QStringLiteral("late");
        },
        200);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(text, QString());
    EXPECT_LT(waited.count(), 600);
    // The first helper sleeps on for about 1300 ms, longer than this bound, so another one must
    // serve this call.
    EXPECT_EQ(RunBounded([] { return QStringLiteral("quick"); }, 1000), QStringLiteral("quick"));
}

// The adapter check looks up the host's name on every pass: that must not
// start a thread each time, nor pile up threads behind a resolver that hangs.
TEST(RunBounded, ReusesItsHelpersAndKeepsFewOfThem) {
    // One call comes first, so that a helper already exists when the threads are counted.
    RunBounded([] { return QString(); }, 1000);
    const int before = ThreadCount();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RunBounded([i] { return QString::number(i); }, 1000), QString::number(i));
    EXPECT_EQ(ThreadCount(), before);

    auto hang = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        return QStringLiteral("late");
    };
    // Each call gives up after 10 ms but its helper sleeps on for 800, so all four are still taken
    // when the next call comes.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RunBounded(hang, 10), QString());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunBounded([] { return QStringLiteral("queued"); }, 1000), QString());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100))
        << "with every helper busy the lookup gives up at once";
    EXPECT_LE(ThreadCount(), before + 4);
    // After this wait the 800 ms sleeps are over and the helpers can take work again.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(RunBounded([] { return QStringLiteral("again"); }, 1000), QStringLiteral("again"));
}

TEST(HostLookup, AnswersOffTheCallingThreadOncePerAddress) {
    const QString loopback = QStringLiteral("127.0.0.1");
    QString mac = QStringLiteral("x"), name;
    EXPECT_FALSE(TakeHostLookup(loopback, &mac, &name)) << "nothing was asked for";
    StartHostLookup(loopback);
    StartHostLookup(loopback);  // already queued: no second look-up
    bool done = false;
    // Polls for about 3 seconds at most, 300 × 10 ms. A successful take also removes the answer,
    // so the loop must stop at the first one.
    for (int i = 0; i < 300 && !done; ++i) {
        done = TakeHostLookup(loopback, &mac, &name);
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(done);
    EXPECT_FALSE(name.isEmpty());  // the hosts file names loopback
    EXPECT_EQ(mac, ArpLookupMac(loopback));
    EXPECT_FALSE(TakeHostLookup(loopback, &mac, &name)) << "taken once, then forgotten";
}

}  // namespace
