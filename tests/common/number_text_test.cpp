/*
 * Pins how number texts are read and how spaces are trimmed. ConvertNumber gives a value for any
 * text, even a bad one, and CheckNumber says separately how far to believe it, so the table runs
 * both on each text. TrimSpaces is tested apart, since it treats tabs differently from the number
 * reader.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/number_text.h"

// The value as converted, and how the text fits, which the parser tells.
TEST(NumberText, ConvertNumberTable) {
    struct Case {
        const char* text;
        int32_t value;
        NumberFit fit;
    };
    // Out-of-range values keep their low 32 bits: 4294967596 less 4294967296 leaves 300. Range
    // outranks trailing characters, so "99999999999ms" is NumberOutOfRange while "1500ms" is
    // NumberNotANumber. The sign counts towards the range: "-2147483648" fits, "$80000000" does
    // not, though both give INT32_MIN.
    const Case cases[] = {
        {"$FFFFFF", 16777215, NumberFits},
        {"-1000", -1000, NumberFits},
        {"1500ms", 1500, NumberNotANumber},
        {"abc", 0, NumberNotANumber},
        {"", 0, NumberNotANumber},
        {" \t 42", 42, NumberFits},
        {"+7", 7, NumberFits},
        {"-$10", -16, NumberFits},
        {"$ff", 255, NumberFits},
        {"%101", 5, NumberFits},
        {"%2", 0, NumberNotANumber},
        {"$g1", 0, NumberNotANumber},
        {"$-1", 0, NumberNotANumber},
        {"--5", 0, NumberNotANumber},
        {"- 5", 0, NumberNotANumber},
        {"12 34", 12, NumberNotANumber},
        {"\n12", 0, NumberNotANumber},  // only spaces and tabs are skipped
        {"2147483647", INT32_MAX, NumberFits},
        {"2147483648", INT32_MIN, NumberOutOfRange},
        {"4294967295", -1, NumberOutOfRange},
        {"4294967296", 0, NumberOutOfRange},
        {"-2147483649", INT32_MAX, NumberOutOfRange},
        {"$80000000", INT32_MIN, NumberOutOfRange},
        // Beyond 64 bits the digits wrap modulo 2^64 before the low 32 bits are taken.
        {"$FFFFFFFFFFFFFFFFFF", -1, NumberOutOfRange},
        {"1234567890123456789012345678901234567890", -834729262, NumberOutOfRange},
        {"-1234567890123456789012345678901234567890", 834729262, NumberOutOfRange},
        {"99999999999999999999999999999999999999999", -1, NumberOutOfRange},
        {"-2147483648", INT32_MIN, NumberFits},
        {"4294967596", 300, NumberOutOfRange},
        {"99999999999ms", 1215752191, NumberOutOfRange},
        {"-", 0, NumberNotANumber},
        {"$", 0, NumberNotANumber},
        {"7\t", 7, NumberNotANumber},
    };
    for (const Case& c : cases) {
        // The value alone cannot show a failure: "abc" and "4294967296" both give 0, and only the
        // fit below tells them apart.
        EXPECT_EQ(ConvertNumber(QString::fromUtf8(c.text)), c.value) << c.text;
        EXPECT_EQ(CheckNumber(QString::fromUtf8(c.text)), c.fit) << c.text;
    }
    // Digits of other scripts are not decimal digits here.
    EXPECT_EQ(ConvertNumber(QStringLiteral("\uFF11\uFF12")), 0);
    EXPECT_EQ(CheckNumber(QStringLiteral("\uFF11\uFF12")), NumberNotANumber);
}

// Only the space character goes, and only at the ends. A tab stops the trimming, so " \t " keeps
// its tab, and the two spaces between a and b stay.
TEST(NumberText, TrimSpacesKeepsOtherWhitespace) {
    EXPECT_EQ(TrimSpaces(QStringLiteral("  a  b  ")), QStringLiteral("a  b"));
    EXPECT_EQ(TrimSpaces(QStringLiteral("\ta\n")), QStringLiteral("\ta\n"));
    EXPECT_EQ(TrimSpaces(QStringLiteral(" \t ")), QStringLiteral("\t"));
    // Holds for a null and an empty result alike, since QString's == does not tell them apart.
    EXPECT_EQ(TrimSpaces(QStringLiteral("    ")), QString());
}
