/*
 * Checks the DUST masker against fixed cases. Each row gives a sequence, a level, a window, a
 * linker and the intervals expected. The loop runs DustIntervals on each row and also requires
 * DustMaskedBases to equal the total length of those intervals. A second test masks a sub-range of
 * the long sequence through SymmetricDust with a fresh DustNBits. Both tests print intervals
 * through the helpers, so a failure shows both lists.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/DustMask.h"

namespace pembrask {
// This sits in namespace pembrask so that googletest finds it by argument-dependent lookup when an
// assertion prints a DustInterval. Without it, googletest would print the interval as raw bytes.
void PrintTo(const DustInterval& i, std::ostream* out) {
    *out << i.first << " - " << i.last;
}
}  // namespace pembrask

namespace {

using pembrask::DustInterval;
using Intervals = std::vector<DustInterval>;

// Writes each interval as "first - last; ". For example, {{0, 11}, {15, 26}} becomes "0 - 11; 15 -
// 26; ", and an empty list gives an empty string.
std::string Show(const Intervals& intervals) {
    std::ostringstream text;
    for (const DustInterval& i : intervals) text << i.first << " - " << i.last << "; ";
    return text.str();
}

// Concatenates `times` copies of `unit`. A count of zero or less gives an empty string, and
// Repeat("AT", 20) gives 40 bases.
std::string Repeat(const std::string& unit, int times) {
    std::string out;
    while (times-- > 0) out += unit;
    return out;
}

// Four repeats between random bases (286 bases).
const std::string kLong = "TTTCCTCATGCAATTCAAAACCATGTCCGTAATGTAGGCG" + Repeat("AT", 20) +
                          "AAATAGTAAACCATTTTACGGAGGATACCA" + Repeat("GGC", 12) +
                          "AATTCCTCCTTATTCAGGACCTAAC" + std::string(30, 'A') +
                          "CTGAGGTAAACCAGGTCTCT" + Repeat("TTAGG", 8) + "CCGCCCCCTTATAAAAGCTGTTGCA";

// Every expected list is what `dustmasker -in cases.fa -outfmt interval` (BLAST+ 2.12.0 as
// Debian ships it) wrote for the same sequence as a FASTA record, with -level, -window and
// -linker as in the row.
TEST(DustIntervals, AsDustmaskerReportsThem) {
    // The field order (level, window, linker) must match both the brace initialisers in the table
    // and the structured binding in the loop.
    struct Settings {
        int level, window, linker;
    };
    // The last row expects out-of-range settings to mask exactly as these values do.
    const Settings byDefault{20, 64, 1};
    const std::string probe = "CAACTTTCCTAAAAGATACTGAGCTTTACACGATTAAAGATGGTGAAGCT";
    const std::string fourTga = "CAACTTTCCTAAAAGATACTGATGATGATGATGAGATTAAAGATGGTGAAG";
    const std::string sixTga = "CAACTTTCCTAAAAGATTGATGATGATGATGATGAGATTAAAGATGGTGA";
    // Twelve A's at 0..11, three other bases at 12..14, and twelve C's at 15..26, for 27 bases in
    // all.
    const std::string twoRuns = std::string(12, 'A') + "CGT" + std::string(12, 'C');
    const std::string mixedCase = "GATTCGCAcaCAcacACaCAcaCAcacaCAcAcaGTTACGGA";
    // This is 8 + 40 + 8 = 56 bases. The expected 7 - 47 starts at the A in position 7 of the
    // prefix, which joins the 40 codes at 8..47 once they read as A.
    const std::string codes = "GATTCGCA" + Repeat("RYKMSWBDHV", 4) + "GTTACGGA";
    const std::string random20 = "ACGTTGCAAGCTTAGCATCG";
    const std::string tail = "TTAGCATCGATCGGACTGATCG";
    // Twenty bases, then N at 20..89, then the 22-base tail, for 112 bases in all.
    const std::string n70 = random20 + std::string(70, 'N') + tail;
    // `what` labels each row in failure messages, since a single loop checks every row.
    struct Case {
        const char* what;
        std::string sequence;
        Settings settings;
        Intervals expected;
    } cases[] = {
        // clang-format off
        {"a probe of N315", probe, byDefault, {}},
        {"poly-A", std::string(20, 'A'), byDefault, {{0, 19}}},
        {"the shortest masked run", std::string(7, 'A'), byDefault, {{0, 6}}},
        {"one base too short", std::string(6, 'A'), byDefault, {}},
        {"no bases", "", byDefault, {}},
        {"one base", "A", byDefault, {}},
        {"two bases", "AC", byDefault, {}},
        {"three bases", "AAA", byDefault, {}},
        {"four bases", "AAAA", byDefault, {}},
        {"a dinucleotide repeat", "GATTCGCA" + Repeat("CA", 15) + "GTTACGGA", byDefault, {{6, 37}}},
        {"six copies of a triplet in a 50-mer", sixTga, byDefault, {{17, 34}}},
        {"... not enough at level 30", sixTga, {30, 64, 1}, {}},
        {"four copies: not enough at level 20", fourTga, byDefault, {}},
        {"... enough at level 10, window 32", fourTga, {10, 32, 1}, {{19, 33}}},
        {"two runs three bases apart", twoRuns, byDefault, {{0, 11}, {15, 26}}},
        {"... linker 3 keeps them apart", twoRuns, {20, 64, 3}, {{0, 11}, {15, 26}}},
        {"... linker 4 joins them", twoRuns, {20, 64, 4}, {{0, 26}}},
        {"five bases apart, linker 6",
         std::string(12, 'A') + "CGTAG" + std::string(12, 'C'), {20, 64, 6}, {{0, 28}}},
        {"lower case", "acacacacacacacacacacac", byDefault, {{0, 21}}},
        {"mixed case", mixedCase, byDefault, {{6, 33}}},
        {"an ambiguity code reads as A", "AAARAAA", byDefault, {{0, 6}}},
        {"U reads as T, not A", "AAAUAAA", byDefault, {}},
        {"poly-C, poly-U", std::string(12, 'C') + std::string(16, 'U'), byDefault, {{0, 27}}},
        {"ambiguity codes are one poly-A", codes, byDefault, {{7, 47}}},
        {"a single N at the start", "N" + random20, byDefault, {{0, 0}}},
        {"N at the end, either case", random20 + "nn", byDefault, {{20, 21}}},
        {"three N", "NNN", byDefault, {{0, 2}}},
        {"one N", "N", byDefault, {{0, 0}}},
        {"N only", std::string(20, 'N'), byDefault, {{0, 19}}},
        {"11 N inside are read as pseudo-random bases",
         "ACGTTGCAAGC" + std::string(11, 'N') + "TTAGCATCGATCGG", byDefault, {}},
        {"64 N inside, not more than the window: read", random20 + std::string(64, 'N') + tail,
         byDefault, {}},
        {"65 N inside: left out, reported", random20 + std::string(65, 'N') + tail, byDefault,
         {{20, 84}}},
        {"70 N inside", n70, byDefault, {{20, 89}}},
        {"... not more than a window of 100 (masked as 64), so read", n70, {20, 100, 1},
         {{83, 89}}},
        {"an N read again on a rescan draws again, first base first",
         Repeat("AGA", 5) + "A" + std::string(67, 'C') + "NATGCANGCGTNATCGNTTNN" +
             Repeat("TTNN", 16) + "TT", byDefault, {{16, 83}, {106, 166}}},
        {"286 bases, four repeats", kLong, byDefault,
         {{40, 80}, {110, 145}, {171, 200}, {221, 260}}},
        {"... level 10, window 32", kLong, {10, 32, 1},
         {{40, 80}, {110, 145}, {171, 200}, {221, 260}, {264, 268}}},
        {"... level 40", kLong, {40, 64, 1}, {{40, 80}, {110, 145}, {171, 200}}},
        {"... window 8", kLong, {20, 8, 1}, {{171, 200}}},
        {"... level 1, window 7, linker 33: out of range, the defaults", kLong, {1, 7, 33},
         {{40, 80}, {110, 145}, {171, 200}, {221, 260}}},
        // clang-format on
    };
    for (const Case& c : cases) {
        // The binding follows the Settings field order, so level, window and linker reach the
        // masker in that order.
        const auto [level, window, linker] = c.settings;
        const Intervals got = pembrask::DustIntervals(c.sequence, level, window, linker);
        EXPECT_EQ(got, c.expected)
            << c.what << ": got " << Show(got) << " expected " << Show(c.expected);
        // Each interval counts both its ends. For {{0, 11}, {15, 26}}, that is 12 + 12 = 24 masked
        // bases.
        int32_t bases = 0;
        for (const DustInterval& i : c.expected) bases += i.last - i.first + 1;
        EXPECT_EQ(pembrask::DustMaskedBases(c.sequence, level, window, linker), bases) << c.what;
    }
}

// The masker over a range reports whole-sequence positions: dustmasker on bases 100.. of the
// 286-base sequence as a record of its own wrote 10 - 45, 71 - 100, 121 - 160.
TEST(SymmetricDust, ARangeIsMaskedAsThoughItStoodAlone) {
    // A fresh DustNBits is passed in, and the test does not inspect it afterwards.
    pembrask::DustNBits nBits;
    // The range runs from 100 to 285, the last index of the 286 bases, followed by level 20,
    // window 64 and linker 1. Adding 100 to dustmasker's 10 - 45 gives 110 - 145. Likewise 71 -
    // 100 becomes 171 - 200, and 121 - 160 becomes 221 - 260.
    const Intervals got = pembrask::SymmetricDust(kLong, 100, 285, 20, 64, 1, nBits);
    EXPECT_EQ(got, (Intervals{{110, 145}, {171, 200}, {221, 260}})) << Show(got);
}

}  // namespace
