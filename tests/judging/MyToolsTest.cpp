/*
 * Checks that the character tests accept only ASCII letters and digits, that their text forms look
 * only at the first character, and that the 32-bit helpers wrap on overflow and truncate division
 * toward zero.
 */
#include <gtest/gtest.h>

#include <climits>

#include "pipeline/MyTools.h"

using namespace pembrask;

TEST(MyToolsTest, CharacterClassesAreAsciiOnly) {
    // Every byte value is tried, so bytes above 127 must answer false whether char is signed or
    // not.
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const bool letter = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z');
        const bool digit = i >= '0' && i <= '9';
        EXPECT_EQ(IsLetter(c), letter) << i;
        EXPECT_EQ(IsDigit(c), digit) << i;
        EXPECT_EQ(IsLetterOrDigit(c), letter || digit) << i;
    }
}

TEST(MyToolsTest, TextFormsTestTheFirstCharacter) {
    EXPECT_TRUE(IsLetter("a1"));
    EXPECT_FALSE(IsLetter("1a"));
    EXPECT_TRUE(IsDigit("9 "));
    EXPECT_FALSE(IsDigit(" 9"));
    EXPECT_TRUE(IsLetterOrDigit("Z"));
    EXPECT_FALSE(IsLetterOrDigit("_a"));
    EXPECT_FALSE(IsLetterOrDigit("\xe9"));  // Latin-1 e acute is not a letter here
    // An empty text has no first character, so it counts as no letter.
    EXPECT_FALSE(IsLetter(""));
}

TEST(MyToolsTest, ArithmeticWrapsAndTruncatesLike32BitIntegers) {
    EXPECT_EQ(DivI32(7, 2), 3);
    EXPECT_EQ(DivI32(-7, 2), -3);
    // -16 / 100 truncates toward zero to 0, not down to -1.
    EXPECT_EQ(DivI32(-16, 100), 0);
    EXPECT_EQ(AddI32(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(SubI32(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(MulI32(65536, 65536), 0);
    // 79116 * 39558 = 3129670728 exceeds INT32_MAX and wraps by 2^32 to -1165296568.
    EXPECT_EQ(MulI32(79116, 39558), -1165296568);
    // The true quotient 2^31 is one past INT32_MAX, so it wraps to INT32_MIN.
    EXPECT_EQ(DivI32(INT32_MIN, -1), INT32_MIN);
}
