/*
 * Tests the ordering used to sort names. Symbols come before digits, and digits before letters.
 * Letters are compared without regard to case, and lower case wins an exact tie. Hyphens and
 * apostrophes count only when the names are otherwise equal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/WordSort.h"

using namespace pembrask;

namespace {

TEST(WordSort, OrdersGeneNamesAsADesktopFileListDoes) {
    std::vector<std::string> names = {"b",   "B",   "a10", "A2",    "_x",   "9z",  "ab",
                                      "a-c", "abc", "ac",  "co-op", "coop", "Coop"};
    // "a10" sorts before "A2" because '1' is compared with '2' as a character, not as part of a
    // number.
    std::sort(names.begin(), names.end(), WordSortLess);
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "9z", "a10", "A2", "ab", "abc", "ac", "a-c",
                                               "b", "B", "coop", "co-op", "Coop"}));
}

TEST(WordSort, CasesOfTheComparison) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "ABD", -1},                                      // letters first, whatever the case
        {"abc", "ABC", -1},                                      // same letters: lower case first
        {"ABC", "abc", 1},  {"ABC", "ABC", 0},  {"1", "A", -1},  // digits before letters
        {"#", "1", -1},                                          // symbols before digits
        {"AB", "ABC", -1},                                       // a prefix comes first
        {"a-b", "ab", 1},  // hyphen ignored until the names are otherwise equal
        {"a-c", "ab", 1},   {"it's", "its", 1}, {"", "A", -1},
    };
    // Each pair is also checked reversed, so the comparison must be antisymmetric. Only the sign
    // of the result is compared.
    for (const Case& c : cases) {
        const int got = WordSortCompare(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
        const int back = WordSortCompare(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

}  // namespace
