#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "probes/address.h"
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
    EXPECT_EQ(PackIPv4(QStringLiteral("010.001.000.255")), AddressFromText(QStringLiteral("10.1.0.255")));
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
    EXPECT_EQ(RunBounded([] { return QStringLiteral("quick"); }, 1000), QStringLiteral("quick"));
}

}  // namespace
