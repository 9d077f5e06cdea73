// The statistics, bit scores and e-values the fast path computes for its reports, against
// what blastn 2.12 reported in JSON for the same queries; and the screen for queries that DUST
// could mask.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/blastall/DustScreen.h"
#include "tools/blastall/KarlinAltschul.h"
#include "tools/blastall/SearchStatistics.h"

using namespace blastall;

namespace {

std::string Printed(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);  // as blastn's JSON prints the statistics
    return text;
}

TEST(SearchStatisticsTest, ValuesAreThoseBlastnReports) {
    struct Alignment {
        int score;
        double bitScore, evalue;  // as the JSON report holds them
    };
    struct Case {
        const char* what;
        std::string query;
        int64_t dbSequences, dbLetters;
        int64_t lengthAdjustment, effectiveSpace;
        std::vector<Alignment> alignments;
    };
    // From `blastn -outfmt 15` with the legacy options, on the example's gene database and
    // on the N315 genome.
    const std::vector<Case> cases = {
        {"25-mer, genes",
         "ATGTCGGAAAAAGAAATTTGGGAAA",
         2563,
         2350302,
         12,
         30154098,
         {{25, 50.0517, 2.58388e-08}, {13, 26.2635, 0.374325}, {11, 22.2988, 5.84447}}},
        {"35-mer, genes",
         "AACGAAGGTGAAGCTTTCAGAGAAAGATATCGTAA",
         2563,
         2350302,
         13,
         50973626,
         {{35, 69.8753, 4.70751e-14}, {13, 26.2635, 0.632773}, {11, 22.2988, 9.87971}}},
        {"70-mer, genes",
         "GAGCTTACAGATTTCTCATTACCTAAAATTGGTGAAGAATTTGGTGGGCGTGATCATACGACCGTCATTC",
         2563,
         2350302,
         14,
         129607520,
         {{70, 139.258, 1.55559e-34}, {14, 28.2458, 0.407178}, {12, 24.2811, 6.35742}}},
        {"50-mer, genome",
         "TCCAATCTGTCTTTTTTGACGTGTCTAATTTGAATTTAGTAATTCTACCA",
         1,
         2814816,
         13,
         104147711,
         {{50, 99.6106, 1.07616e-22}, {14, 28.2458, 0.327193}, {12, 24.2811, 5.10858}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SearchStatistics statistics(1, -3, c.dbLetters, c.dbSequences);
        QueryStatistics q;
        ASSERT_TRUE(statistics.ForQuery(c.query, q));
        EXPECT_EQ(q.lengthAdjustment, c.lengthAdjustment);
        EXPECT_EQ(q.effectiveSpace, c.effectiveSpace);
        EXPECT_EQ(Printed(q.plus.lambda), "1.37406312246009");
        EXPECT_EQ(Printed(q.plus.kappa), "0.710602795216363");
        EXPECT_EQ(Printed(q.plus.entropy), "1.30724660390929");
        for (const Alignment& a : c.alignments) {
            double bits = 0, e = 0;
            ASSERT_TRUE(SearchStatistics::ReportedScores(q, a.score, bits, e)) << a.score;
            EXPECT_EQ(bits, a.bitScore) << a.score;
            EXPECT_EQ(e, a.evalue) << a.score;
        }
    }
}

TEST(SearchStatisticsTest, StrandsDifferOnlyInBitsThatNoReportShows) {
    // blastn sums the base frequencies of each strand in alphabet order, complements swapped:
    // for these counts the two lambdas differ in their last bits, yet every printed value and
    // every reported e-value is the same, so the fast path can report the query.
    const std::string query =
        "ATGTCGGAAAAAGAAATTTGGGAAAAAGTGCTTGAAATTGCTCAAGAAAA";  // A23 C4 G12 T11
    const KarlinAltschul plus = KarlinAltschul::ForStrand({23, 4, 12, 11}, 1, -3);
    const KarlinAltschul minus = KarlinAltschul::ForStrand({11, 12, 4, 23}, 1, -3);
    EXPECT_NE(plus.lambda, minus.lambda);
    EXPECT_EQ(Printed(plus.lambda), Printed(minus.lambda));
    QueryStatistics q;
    ASSERT_TRUE(SearchStatistics(1, -3, 2814816, 1).ForQuery(query, q));
    double bits = 0, e = 0;
    for (int score = 11; score <= 50; ++score) {
        EXPECT_TRUE(SearchStatistics::ReportedScores(q, score, bits, e)) << score;
    }
}

TEST(SearchStatisticsTest, OnlyPlainBasesAreComputed) {
    const SearchStatistics statistics(1, -3, 2350302, 2563);
    QueryStatistics q;
    for (const char* query : {"ACGTNACGTACGTACGTACG", "acgtacgtacgtacgtacgt", "ACGT ACGT", ""}) {
        EXPECT_FALSE(statistics.ForQuery(query, q)) << query;
    }
}

TEST(DustScreenTest, FlagsWhatDustMasksAndLeavesOrdinaryProbes) {
    struct Case {
        const char* what;
        std::string sequence;
        bool mayMask;
    };
    const std::vector<Case> cases = {
        // blastn -dust "20 64 1" masked this whole 50-mer (and then had no statistics for it).
        {"masked tile", "AAAATCAAACAATCAAAACCAAAATAAAGGGCAACAAAAAGATAACAAAA", true},
        {"run of one base", "ACGTTGCAAGGCTTACCGATAGCTAAAAAAAAAAAAAAAAAAAAATCGAT", true},
        {"dinucleotide repeat", "GCTAGCATCGATCAGACACACACACACACACACACAGTCGATCGATGCA", true},
        // Probes of the example table that blastn leaves unmasked.
        {"example probe", "ATGTCGGAAAAAGAAATTTGGGAAAAAGTGCTTGAAATTGCTCAAGAAAA", false},
        {"example probe 2", "TCCAATCTGTCTTTTTTGACGTGTCTAATTTGAATTTAGTAATTCTACCA", false},
        {"too short for two triplets", "AAA", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DustScreen::MayMask(c.sequence), c.mayMask) << c.what;
    // A low-complexity stretch counts wherever it lies in a long query.
    std::string longQuery;
    for (int i = 0; i < 40; ++i) longQuery += "ACGTTGCAAGGCTTACCGATAGC"[i % 23];
    EXPECT_FALSE(DustScreen::MayMask(longQuery));
    EXPECT_TRUE(DustScreen::MayMask(longQuery + std::string(20, 'T') + longQuery));
}

}  // namespace
