/*
 * Checks how an address pattern is folded to a prefix and judged against the machine's addresses,
 * and how CheckAdapter lists those addresses. An AdapterSource made of plain functions stands in
 * for the machine, so the real network is not read. CheckAdapter gives a listing as well as a
 * match, MatchAdapter the match alone; the pattern tests run both on the same input to hold them
 * to one answer.
 */
#include <gtest/gtest.h>

#include "probes/adapter_check.h"

namespace {

AdapterSource FakeSource(const QStringList& addresses) {
    AdapterSource source;
    source.hostName = [] { return QStringLiteral("mediabox"); };
    source.localAddresses = [addresses] { return addresses; };
    // Only addresses ending in .5 have a MAC, so a test can see what a listing holds for one that
    // has none.
    source.macOf = [](const QString& address) {
        return address.endsWith(QLatin1String(".5")) ? QStringLiteral("02:00:00:0A:0B:05") : QString();
    };
    source.resolveHost = [](const QString& name) {
        return name == QLatin1String("mediabox") ? QStringLiteral("192.168.0.5") : QString();
    };
    return source;
}

// For MatchAdapter, which must not look up a name or a MAC.
AdapterSource AddressesOnly(const QStringList& addresses) {
    // localAddresses is kept and the other three functions are replaced. ADD_FAILURE marks the
    // test as failed but does not leave the function, so each still has to return a text.
    AdapterSource source = FakeSource(addresses);
    source.hostName = [] {
        ADD_FAILURE() << "host name read";
        return QString();
    };
    source.macOf = [](const QString& address) {
        ADD_FAILURE() << "MAC of " << qPrintable(address) << " looked up";
        return QString();
    };
    source.resolveHost = [](const QString& name) {
        ADD_FAILURE() << "name " << qPrintable(name) << " looked up";
        return QString();
    };
    return source;
}

struct FoldCase {
    const char* pattern;
    const char* prefix;
};

// The results fit two steps: `.*` becomes a dot, then a run of dots becomes one. `192.168.*.*`
// turns into `192.168..` and then `192.168.`. A leading star has no dot before it, so `*.*.*.*`
// ends as `*.`.
TEST(FoldAdapterPattern, FoldsWildcardsAway) {
    const FoldCase cases[] = {
        {"192.168.*.*", "192.168."}, {"192.*.*.*", "192."}, {"192.*", "192."},
        {"10.0.0.5", "10.0.0.5"},    {"*.*.*.*", "*."},     {"", ""},
        {"192..168", "192.168"},     {"1....2", "1.2"},
    };
    for (const FoldCase& c : cases)
        EXPECT_EQ(FoldAdapterPattern(QString::fromLatin1(c.pattern)), QString::fromLatin1(c.prefix))
            << c.pattern;
}

struct PatternCase {
    const char* pattern;
    QStringList addresses;
    AdapterMatch match;
};

TEST(CheckAdapter, JudgesThePatternAgainstTheAddresses) {
    const QStringList lan = {QStringLiteral("192.168.0.5")};
    const QStringList other = {QStringLiteral("10.0.0.5")};
    const PatternCase cases[] = {
        {"192.168.*.*", lan, AdapterMatched},
        {"192.168.*.*", other, AdapterNoMatch},
        {"192.", lan, AdapterMatched},
        {"192.168.0.5", {QStringLiteral("192.168.0.50")}, AdapterMatched},
        {"192", lan, AdapterPatternInvalid},
        {"1", lan, AdapterPatternInvalid},
        {".", lan, AdapterPatternInvalid},
        {"", lan, AdapterPatternEmpty},
        {"*.*.*.*", lan, AdapterNoMatch},
        {"127.0.0.*", {QStringLiteral("127.0.0.1")}, AdapterNoMatch},
        {"10.*", {QStringLiteral("192.168.0.5"), QStringLiteral("10.0.0.5")}, AdapterMatched},
        // every part a number up to 255 or a wildcard, at most four parts
        {"192.16", lan, AdapterMatched},
        {"300.*", lan, AdapterPatternInvalid},
        {"192.168.0.1000", lan, AdapterPatternInvalid},
        {"a.b", lan, AdapterPatternInvalid},
        {"192.168.0.5.1", lan, AdapterPatternInvalid},
        {"192.168.0.-1", lan, AdapterPatternInvalid},
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(CheckAdapter(QString::fromLatin1(c.pattern), FakeSource(c.addresses)).match, c.match)
            << c.pattern;
        EXPECT_EQ(MatchAdapter(QString::fromLatin1(c.pattern), AddressesOnly(c.addresses)), c.match) << c.pattern;
    }
}

TEST(CheckAdapter, ListsTheMachineAndItsAddressesWithTheirMacs) {
    QStringList addresses = {QStringLiteral("127.0.0.1"), QStringLiteral("192.168.0.5"),
                             QStringLiteral("10.0.0.7")};
    const AdapterListing listing = CheckAdapter(QStringLiteral("192.168.*.*"), FakeSource(addresses)).listing;
    EXPECT_EQ(listing.hostName, "mediabox");
    EXPECT_EQ(listing.hostAddress, "192.168.0.5");
    EXPECT_EQ(listing.addresses, (QStringList{"192.168.0.5", "10.0.0.7"}));
    // The MACs run parallel to the addresses, with an empty text where none is known; loopback
    // takes no place in either list.
    EXPECT_EQ(listing.macs, (QStringList{"02:00:00:0A:0B:05", ""}));
}

TEST(CheckAdapter, ListsAndComparesOnlyTheFirstTwentyAddresses) {
    QStringList addresses;
    for (int i = 1; i <= 25; ++i) addresses.append(QStringLiteral("10.0.0.%1").arg(i));
    // 10.0.0.25 would match, but it lies beyond the twentieth.
    const AdapterFinding finding = CheckAdapter(QStringLiteral("10.0.0.25"), FakeSource(addresses));
    EXPECT_EQ(finding.match, AdapterNoMatch);
    EXPECT_EQ(MatchAdapter(QStringLiteral("10.0.0.25"), AddressesOnly(addresses)), AdapterNoMatch);
    // The twentieth address is still compared, which fixes the limit from the other side.
    EXPECT_EQ(MatchAdapter(QStringLiteral("10.0.0.20"), AddressesOnly(addresses)), AdapterMatched);
    const QStringList& listed = finding.listing.addresses;
    ASSERT_EQ(listed.size(), 20);
    EXPECT_EQ(listed.first(), "10.0.0.1");
    EXPECT_EQ(listed.last(), "10.0.0.20");
    EXPECT_EQ(finding.listing.macs.size(), 20);
}

TEST(CheckAdapter, WithNoAddressesShowsCountZeroAndFailsAValidPattern) {
    AdapterSource source = FakeSource({});
    source.hostName = [] { return QString(); };
    const AdapterFinding finding = CheckAdapter(QStringLiteral("192.168.*.*"), source);
    EXPECT_EQ(finding.match, AdapterNoMatch);
    EXPECT_TRUE(finding.listing.hostName.isEmpty());
    EXPECT_TRUE(finding.listing.addresses.isEmpty());
}

}  // namespace
