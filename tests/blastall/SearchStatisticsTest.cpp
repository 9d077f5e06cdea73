// The statistics, bit scores and e-values the fast path computes for its reports, against
// what blastn 2.12 reported in JSON for the same queries, masked ones included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
    for (const char* query :
         {"ACGTRACGTACGTACGTACG", "acgtacgtacgtacgtacgt", "ACGT ACGT", "", "NNNNNNNNNNNNNNNNNNNN"}) {
        EXPECT_FALSE(statistics.ForQuery(query, q)) << query;
    }
}

TEST(SearchStatisticsTest, AMaskedQueryHasTheValuesOfItsUnmaskedBases) {
    // blastn -dust "20 64 1" masked bases 24 to 44 of this 52-mer (query_masking), and reported
    // with the legacy options against the example's database of 4,569 sequences:
    const std::string query = "ACGTTGCAAGGCTTACCGATAGCTAAAAAAAAAAAAAAAAAAAAATCGATGC";
    std::string searched = query;
    searched.replace(24, 21, std::string(21, 'N'));
    const SearchStatistics statistics(1, -3, 2817179, 4569);
    QueryStatistics masked, plain;
    ASSERT_TRUE(statistics.ForQuery(searched, masked));
    EXPECT_EQ(masked.lengthAdjustment, 13);
    EXPECT_EQ(masked.effectiveSpace, 107553498);
    EXPECT_EQ(Printed(masked.plus.lambda), "1.37406312246009");
    double bits = 0, e = 0;
    ASSERT_TRUE(SearchStatistics::ReportedScores(masked, 13, bits, e));
    EXPECT_EQ(bits, 26.2635);
    EXPECT_EQ(e, 1.33514);
    // The masked letters still count in the length.
    ASSERT_TRUE(statistics.ForQuery(query, plain));
    EXPECT_EQ(plain.effectiveSpace, masked.effectiveSpace);
}

}  // namespace
