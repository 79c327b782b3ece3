/*
 * Pins how text turns into a 32-bit number and how strings are trimmed, one input per check.
 * ConvertNumber takes an optional sign, then decimal, $ hex or % binary digits, stops at the first
 * character that does not fit and gives 0 when no digit came first.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/number_text.h"

TEST(NumberText, ConvertNumberTable) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Out-of-range values wrap instead of clamping: 4294967295 is 0xFFFFFFFF, hence -1, and
    // -2147483649 has the magnitude 0x80000001, whose negation is 0x7FFFFFFF, INT32_MAX.
    const Case cases[] = {
        {"$FFFFFF", 16777215},
        {"-1000", -1000},
        {"1500ms", 1500},
        {"abc", 0},
        {"", 0},
        {" \t 42", 42},
        {"+7", 7},
        {"-$10", -16},
        {"$ff", 255},
        {"%101", 5},
        {"%2", 0},
        {"$g1", 0},
        {"$-1", 0},
        {"--5", 0},
        {"- 5", 0},
        {"12 34", 12},
        {"\n12", 0},  // only spaces and tabs are skipped
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MIN},
        {"4294967295", -1},
        {"4294967296", 0},
        {"-2147483649", INT32_MAX},
        {"$80000000", INT32_MIN},
        // Beyond 64 bits the digits wrap modulo 2^64 before the low 32 bits are taken.
        {"$FFFFFFFFFFFFFFFFFF", -1},
        {"1234567890123456789012345678901234567890", -834729262},
        {"-1234567890123456789012345678901234567890", 834729262},
        {"99999999999999999999999999999999999999999", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    // Digits of other scripts are not decimal digits here.
    EXPECT_EQ(ConvertNumber(QStringLiteral("\uFF11\uFF12")), 0);
}

TEST(NumberText, TrimSpacesKeepsOtherWhitespace) {
    EXPECT_EQ(TrimSpaces(QStringLiteral("  a  b  ")), QStringLiteral("a  b"));
    EXPECT_EQ(TrimSpaces(QStringLiteral("\ta\n")), QStringLiteral("\ta\n"));
    // The tab stops the trimming from both sides, so it survives alone.
    EXPECT_EQ(TrimSpaces(QStringLiteral(" \t ")), QStringLiteral("\t"));
    EXPECT_EQ(TrimSpaces(QStringLiteral("    ")), QString());
}
