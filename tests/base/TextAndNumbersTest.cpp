/*
 * Tests the ASCII text helpers and the 32-bit integer helpers. A letter or digit must be plain
 * ASCII. Trimming removes control bytes and spaces. Parsing accepts only an optional sign and
 * digits that fit in int32_t. Arithmetic must wrap modulo 2^32 and truncate division toward zero.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/Ascii.h"
#include "base/Int32.h"

using namespace pembrask;

TEST(Ascii, CharacterClassesIgnoreEveryByteAbove127) {
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::string digits = "0123456789";
    // All byte values 0 to 255 are tried. Bytes above 127, which are negative as signed char, must
    // count as neither letter nor digit.
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const bool letter = letters.find(c) != std::string::npos;
        const bool digit = digits.find(c) != std::string::npos;
        EXPECT_EQ(IsLetter(c), letter) << i;
        EXPECT_EQ(IsDigit(c), digit) << i;
        EXPECT_EQ(IsLetterOrDigit(c), letter || digit) << i;
    }
    EXPECT_EQ(UpperAscii(letters), "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_TRUE(IsLetter("a1"));
    EXPECT_FALSE(IsDigit(" 9"));
    EXPECT_FALSE(IsLetterOrDigit("\xe9"));  // Latin-1 e acute is not a letter here
    EXPECT_FALSE(IsLetter(""));
}

TEST(Ascii, TrimmingTakesEveryControlByteAndSpaceButNothingElse) {
    // \x01 and \x1f are control bytes, so they are trimmed along with the spaces, the tab and the
    // CR.
    EXPECT_EQ(TrimBlanks("\t \x01 dnaA\r\x1f "), "dnaA");
    EXPECT_EQ(TrimBlanks("\xa0x\xa0"), "\xa0x\xa0");  // a Latin-1 no-break space is kept
    EXPECT_EQ(TrimBlanks(" \t "), "");
    EXPECT_EQ(UpperAscii("acgt-n\xe9"), "ACGT-N\xe9");
    EXPECT_TRUE(IsBlankText("\r\n\t "));
    EXPECT_FALSE(IsBlankText(" . "));
}

TEST(Int32, ParsingTakesOnlyAWholeNumberThatFits) {
    struct Case {
        const char* text;
        bool decimal;  // sign and digits only
        bool ok;       // and it fits
        int32_t value;
    } cases[] = {
        {"0", true, true, 0},
        {"+17", true, true, 17},
        {"-2147483648", true, true, INT32_MIN},
        {"2147483647", true, true, INT32_MAX},
        {"2147483648", true, false, 0},
        {"-2147483649", true, false, 0},
        {"99999999999999999999", true, false, 0},
        {"", false, false, 0},
        {"-", false, false, 0},
        {" 5", false, false, 0},
        {"5 ", false, false, 0},
        {"0x10", false, false, 0},
        {"1e3", false, false, 0},
    };
    for (const Case& c : cases) {
        // 12345 is a marker value: a refused parse must leave the output exactly as it was.
        int32_t value = 12345;
        EXPECT_EQ(IsDecimalText(c.text), c.decimal) << c.text;
        EXPECT_EQ(ParseInt32(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;  // untouched when refused
    }
}

TEST(Int32, ArithmeticWrapsAndTruncatesLike32BitIntegers) {
    EXPECT_EQ(DivI32(7, 2), 3);
    // Division truncates toward zero, so -7 / 2 is -3 and -16 / 100 is 0.
    EXPECT_EQ(DivI32(-7, 2), -3);
    EXPECT_EQ(DivI32(-16, 100), 0);
    EXPECT_EQ(AddI32(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(SubI32(INT32_MIN, 1), INT32_MAX);
    // 65536 * 65536 is 2^32, which wraps to 0. Likewise INT32_MIN / -1 would be 2^31, which wraps
    // back to INT32_MIN.
    EXPECT_EQ(MulI32(65536, 65536), 0);
    EXPECT_EQ(MulI32(79116, 39558), -1165296568);
    EXPECT_EQ(DivI32(INT32_MIN, -1), INT32_MIN);
}
