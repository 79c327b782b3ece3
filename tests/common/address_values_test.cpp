// The address values and the one hex reader in common/.
#include <gtest/gtest.h>

#include "common/hex_text.h"
#include "common/ip_address.h"
#include "common/mac_text.h"
#include "tests/support/qstring_print.h"

namespace {

// Both readers get the same texts, so each row shows where the lenient scan and the strict read
// part. For "AA::BB" the scan steps over both colons and finds 2 pairs, while the read gives -1
// for the whole text.
TEST(HexText, ScanSkipsWhatIsNoPairAndReadRefusesIt) {
    struct Case {
        const char* text;
        int scanned;     // ScanHexPairs, at most 6
        int read;        // ReadHexPairs with ":-." between pairs, at most 6
        unsigned char first;
    };
    // A read of 0 and one of -1 differ: the empty text holds no pairs but is not refused.
    const Case cases[] = {
        {"02:5a:46:4B:00:02", 6, 6, 0x02},
        {"025A464B0002", 6, 6, 0x02},
        {"$ FF FF FF FF FF FF", 6, -1, 0xFF},
        {"0g12", 1, -1, 0x12},           // a lone digit takes the character after it along
        {"AA::BB", 2, -1, 0xAA},         // one separator between pairs, not two
        {":AA:BB", 2, -1, 0xAA},         // none before the first pair
        {"AA:BB:", 2, -1, 0xAA},         // nor after the last
        {"AA:BB:CC:DD:EE:FF:00", 6, -1, 0xAA},  // a seventh pair is too many to read
        {"a1b2", 2, 2, 0xA1},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // Both arrays hold exactly the six bytes passed as the limit, so the row with seven pairs
        // also checks that the scan stops at six.
        unsigned char scanned[6] = {};
        unsigned char read[6] = {};
        EXPECT_EQ(ScanHexPairs(text, scanned, 6), c.scanned) << c.text;
        EXPECT_EQ(ReadHexPairs(text, u":-.", read, 6), c.read) << c.text;
        // Without a pair there is no first byte to compare. Only the scan's byte is checked,
        // because the read refuses many of these rows.
        if (c.scanned > 0) {
            EXPECT_EQ(scanned[0], c.first) << c.text;
        }
    }
    EXPECT_EQ(HexDigitValue(QChar(0xFF10)), -1) << "a full-width digit is no hex digit";
}

// The typed text must survive even when parsing fails, as for "nas", while Text() is then empty.
TEST(MacAddress, ParsesOnceAndKeepsTheTypedText) {
    struct Case {
        const char* typed;
        const char* text;  // "" when not valid
        bool noDevice;
    };
    // All ones and all zeros are well-formed, so they parse as valid and are told apart only by
    // NoDevice(). An invalid text is expected to give false there, so NoDevice() alone does not
    // show that an address is usable.
    const Case cases[] = {
        {"02-5a-46-4b-00-02", "02:5A:46:4B:00:02", false},
        {"025a464b0002", "02:5A:46:4B:00:02", false},
        {"02.5A.46.4B.00.02", "02:5A:46:4B:00:02", false},
        {"ff:ff:ff:ff:ff:ff", "FF:FF:FF:FF:FF:FF", true},
        {"00:00:00:00:00:00", "00:00:00:00:00:00", true},
        {"02:5A:46:4B:00", "", false},
        {"02:5A:46:4B:00:0G", "", false},
        {"nas", "", false},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        const MacAddress mac = ParseMac(typed);
        EXPECT_EQ(mac.typed, typed);
        EXPECT_EQ(mac.Text(), QString::fromLatin1(c.text)) << c.typed;
        // The expected validity is derived from the text column: an empty one marks a row that
        // must be refused.
        EXPECT_EQ(mac.valid, !QString::fromLatin1(c.text).isEmpty()) << c.typed;
        EXPECT_EQ(IsValidMac(typed), mac.valid ? 1 : 0) << c.typed;
        EXPECT_EQ(mac.NoDevice(), c.noDevice) << c.typed;
        if (mac.valid) {
            EXPECT_EQ(mac.Text(), NormalisedMac(typed)) << c.typed;
        }
    }
}

// Leading zeros are read as decimal, so "002" becomes byte 2 and Text() drops them, while typed
// keeps them.
TEST(IpAddress, CarriesItsFamilyBytesAndTypedText) {
    const IpAddress server = ParseIpAddress(QStringLiteral("198.51.100.002"));
    EXPECT_EQ(server.family, FamilyIPv4);
    EXPECT_EQ(server.typed, "198.51.100.002");  // what the composer writes back
    EXPECT_EQ(server.Text(), "198.51.100.2");
    EXPECT_EQ(server.bytes[0], 198);
    EXPECT_EQ(server.bytes[3], 2);
    EXPECT_EQ(server.PackedIPv4(), PackIPv4(server.typed));
    for (const char* text : {"0.0.0.0", "1.2.3", "256.1.1.1", "nas.local", "", "::1"}) {
        const IpAddress none = ParseIpAddress(QString::fromLatin1(text));
        EXPECT_EQ(none.family, FamilyNone) << text;
        EXPECT_FALSE(none.IsValid()) << text;
        EXPECT_EQ(none.PackedIPv4(), 0u) << text;
        EXPECT_EQ(none.Text(), "") << text;
    }
}

}  // namespace
