/*
 * Checks the text and byte side of a wake with tables of input and expected bytes. Typed text goes
 * through a loose pair scanner or through the stricter parsers for MACs and passwords, and parsed
 * values go into packet builders whose buffers are compared byte by byte. Where stale or extra
 * bytes matter, the buffer is filled with a marker first. The last test hands bad requests to the
 * sender, which has to refuse them before it opens a socket.
 */
#include <gtest/gtest.h>

#include <errno.h>

#include <vector>

#include "common/hex_text.h"
#include "common/ip_address.h"
#include "common/mac_text.h"
#include "probes/address.h"
#include "probes/magic_packet.h"

namespace {

struct HexCase {
    const char* text;
    std::vector<unsigned char> bytes;
};

// The scanner skips what is no pair instead of refusing the text. In the last row "1:" is passed
// over, 23 and 45 are stored and the final 6 has no partner, which leaves two bytes; in the
// eight-pair row storing stops at six.
const HexCase kHexCases[] = {
    {"D0:50:99:48:E1:9D", {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D}},
    {"d0:50:99:48:e1:9d", {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D}},
    {"D0-50-99-48-E1-9D", {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D}},
    {"D0509948E19D", {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D}},
    {"$ FF FF FF FF FF FF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"01:02:03:04:05", {0x01, 0x02, 0x03, 0x04, 0x05}},
    {"01:02:03:04:05:06:07:08", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
    {"A:B0", {0xB0}},          // the lone A goes with the ":" after it
    {"ABC", {0xAB}},           // a pair can only begin before the last character
    {"A", {}},
    {"", {}},
    {"xyz::--", {}},
    {"1:23.45 6", {0x23, 0x45}},
};

TEST(ScanHexPairs, TakesPairsGreedilyAndKeepsAtMostSix) {
    for (const HexCase& c : kHexCases) {
        unsigned char dest[8];
        // 0xEE marks untouched bytes. The array has two more than the six allowed, so dest[stored]
        // can be read even when six were stored.
        std::fill(dest, dest + 8, 0xEE);
        int stored = ScanHexPairs(QString::fromLatin1(c.text), dest, 6);
        ASSERT_EQ(stored, static_cast<int>(c.bytes.size())) << c.text;
        EXPECT_EQ(std::vector<unsigned char>(dest, dest + stored), c.bytes) << c.text;
        EXPECT_EQ(dest[stored], 0xEE) << c.text << ": wrote past the bytes it counted";
    }
}

TEST(BuildMagicPacket, HoldsTheHeaderAndSixteenCopiesInOneHundredTwoBytes) {
    unsigned char buffer[kMagicBufferBytes];
    BuildMagicPacket(ParseMac(QStringLiteral("D0:50:99:48:E1:9D")), buffer);
    const unsigned char mac[6] = {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer[i], 0xFF);
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer[6 + 6 * k + i], mac[i]) << "copy " << k;
    // The buffer is longer than the 102-byte packet, and the byte after the last copy has to be
    // zero too.
    EXPECT_EQ(buffer[102], 0);
}

// Whatever the buffer held before: a value that is no MAC (which the cycle
// never sends) leaves zeros behind the header, not stale bytes.
TEST(BuildMagicPacket, OverwritesTheWholeBuffer) {
    for (const char* text : {"01:02:03:04:05:06", "01:02:03:04:05", "no pairs"}) {
        const MacAddress mac = ParseMac(QString::fromLatin1(text));
        unsigned char buffer[kMagicBufferBytes];
        std::fill(buffer, buffer + kMagicBufferBytes, 0xEE);
        BuildMagicPacket(mac, buffer);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer[i], 0xFF) << text;
        // The valid text holds the bytes 1 to 6, hence i + 1. The other two parse to an invalid
        // MAC and must give sixteen blocks of zeros.
        for (int k = 0; k < 16; ++k)
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(buffer[6 + 6 * k + i], mac.valid ? i + 1 : 0) << text << " copy " << k;
        EXPECT_EQ(buffer[102], 0) << text;
    }
}

// MAC forms as users type them: six hex pairs give the packet for those
// bytes, straight from the parsed value, and the typed text stays beside
// them for the composer; anything else is no MAC (no bytes listed), instead
// of one for whatever pairs the text happens to hold.
struct MacFormCase {
    const char* text;
    std::vector<unsigned char> mac;
};

// An empty list means IsValidMac must return 0. Separators may be mixed or absent, but lone
// digits, doubled separators and surrounding blanks are refused here, where ScanHexPairs would
// just skip over them.
const MacFormCase kMacForms[] = {
    {"D0:50:99:48:E1:9D", {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D}},
    {"d0-50-99-48-e1-9d", {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D}},
    {"d0.50;99,48-E1:9d", {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D}},
    {"020000000002", {0x02, 0x00, 0x00, 0x00, 0x00, 0x02}},  // pasted from a router page
    {"d0509948e19d", {0xD0, 0x50, 0x99, 0x48, 0xE1, 0x9D}},
    {"0G:00:00:00:00:02", {}},  // would wake 00:00:00:00:02:00
    {"zz:zz:zz:zz:zz:zz", {}},  // would wake 00:00:00:00:00:00
    {"02:00:00:00:00:02:03", {}},
    {"02:00:00:00:00", {}},
    {"", {}},
    {"02000000000", {}},
    {"0200000000023", {}},
    {"D050.9948.E19D", {}},
    {"2:0:0:0:0:2:", {}},
    {"02:00:00:00:00:0", {}},
    {"02::00:00:00:00:02", {}},
    {" 02:00:00:00:00:02", {}},
    {"02:00:00:00:00:02 ", {}},
    {"$02:00:00:00:00:02", {}},
};

TEST(MacForms, SixPairsGiveTheirPacketAndAnythingElseNone) {
    for (const MacFormCase& c : kMacForms) {
        const QString text = QString::fromLatin1(c.text);
        if (c.mac.empty()) {
            EXPECT_EQ(IsValidMac(text), 0) << c.text;
            continue;
        }
        ASSERT_EQ(IsValidMac(text), 1) << c.text;
        const MacAddress mac = ParseMac(text);
        EXPECT_EQ(mac.typed, text);
        // The normal form depends on the bytes alone, so lower-case, dashed and unseparated
        // spellings must come out as MacText writes those six bytes.
        EXPECT_EQ(NormalisedMac(text), MacText(c.mac.data(), 6)) << c.text;
        unsigned char packet[kMagicBufferBytes];
        BuildMagicPacket(mac, packet);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(packet[i], 0xFF) << c.text;
        // Copy k covers bytes 6 + 6k up to, but not including, 12 + 6k; the last one is 96 to 101.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(std::vector<unsigned char>(packet + 6 + 6 * k, packet + 12 + 6 * k), c.mac)
                << c.text << " copy " << k;
    }
}

struct PasswordCase {
    const char* text;
    std::vector<unsigned char> bytes;  // empty: refused
};

// Bytes are counted, not judged: six zero bytes are still a password, while the empty text is
// refused.
const PasswordCase kPasswordCases[] = {
    {"01:02:03:04", {0x01, 0x02, 0x03, 0x04}},
    {"a1-B2-c3-D4-e5-F6", {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}},
    {"A1B2C3D4", {0xA1, 0xB2, 0xC3, 0xD4}},
    {"00.00.00.00.00.00", {0, 0, 0, 0, 0, 0}},
    {"", {}},                      // nothing
    {"01:02:03", {}},              // three bytes
    {"01:02:03:04:05", {}},        // five bytes
    {"01:02:03:04:05:06:07", {}},  // seven bytes
    {"01:02:03:04:", {}},          // a separator at the end
    {":01:02:03:04", {}},          // and at the start
    {"01::02:03:04", {}},          // two separators
    {"1:2:3:4", {}},               // lone digits are no pairs
    {"01:02:03:0G", {}},
    {"01 02 03 04", {}},
    {"012:03:04:05", {}},
};

TEST(ParseWakePassword, TakesFourOrSixPairsWrittenLikeAMac) {
    for (const PasswordCase& c : kPasswordCases) {
        // Starts with content, so a refusal that forgets to clear its output shows up: the refused
        // rows expect an empty array.
        QByteArray bytes("stale");
        int ok = ParseWakePassword(QString::fromLatin1(c.text), &bytes);
        EXPECT_EQ(ok, c.bytes.empty() ? 0 : 1) << c.text;
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), c.bytes) << c.text;
    }
}

TEST(BuildWakePacket, PutsThePasswordAfterTheCopies) {
    const MacAddress mac = ParseMac(QStringLiteral("D0:50:99:48:E1:9D"));
    unsigned char plain[kMagicBufferBytes];
    BuildMagicPacket(mac, plain);
    struct Case {
        QByteArray password;
        int length;
    };
    // The expected length is 102 plus the password: 4 bytes give 106 and 6 give 108. No password
    // at all is fine, but 5 or 7 bytes make the builder return 0.
    const Case cases[] = {
        {QByteArray(), 102},
        {QByteArray("\x11\x22\x33\x44", 4), 106},
        {QByteArray("\x11\x22\x33\x44\x55\x66", 6), 108},
        {QByteArray("\x11\x22\x33\x44\x55", 5), 0},
        {QByteArray("\x11\x22\x33\x44\x55\x66\x77", 7), 0},
    };
    for (const Case& c : cases) {
        unsigned char packet[kWakePacketMostBytes];
        std::fill(packet, packet + kWakePacketMostBytes, 0xEE);
        int length = BuildWakePacket(mac, c.password, packet);
        ASSERT_EQ(length, c.length) << c.password.size() << " bytes";
        if (length == 0) continue;
        EXPECT_TRUE(std::equal(plain, plain + kMagicPacketBytes, packet));
        const auto* password = reinterpret_cast<const unsigned char*>(c.password.constData());
        EXPECT_TRUE(std::equal(password, password + c.password.size(), packet + kMagicPacketBytes));
        // The rest of the buffer must be cleared, so a 4-byte password leaves zeros from byte 106
        // on instead of the 0xEE filling.
        for (int i = length; i < kWakePacketMostBytes; ++i) EXPECT_EQ(packet[i], 0) << i;
    }
}

// No namespace is entered here, so a refusal that came after the send would put a real broadcast
// on the network the suite runs in.
TEST(SendWakePacket, RefusesABadPasswordOrADestinationOfAnotherFamilyBeforeAnySocket) {
    struct Case {
        QByteArray password;
        IpAddress address;
        int passwordRefused;
        int broadcastError;
    };
    // The first row pairs a usable address with a three-byte password, the second an IPv6 address
    // with no password, so the two refusals show apart: passwordRefused without an error, then
    // EAFNOSUPPORT without passwordRefused.
    const Case cases[] = {
        {QByteArray("\x01\x02\x03", 3), IpAddressFromIPv4(0xFFFFFFFFu), 1, 0},
        {QByteArray(), ParseIpAddress(QStringLiteral("::1")), 0, EAFNOSUPPORT},
    };
    for (const Case& c : cases) {
        WakeRequest request;
        request.mac = ParseMac(QStringLiteral("D0:50:99:48:E1:9D"));
        request.password = c.password;
        request.address = c.address;
        WakeReport report = SendWakePacket(request);
        EXPECT_EQ(report.sent, 0);
        EXPECT_EQ(report.port, -1) << "a socket was tried";
        EXPECT_EQ(report.passwordRefused, c.passwordRefused);
        EXPECT_EQ(report.broadcastError, c.broadcastError);
    }
}

}  // namespace
