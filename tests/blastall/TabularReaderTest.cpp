// Reading the tabular output of the fast path's concatenated search.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/blastall/TabularReader.h"

using namespace blastall;

namespace {

// Read passes each group's query number, taken from the digits after 'q', with that group's rows.
// The second row's hit coordinates run downward, from 2328618 to 2328602, and must be kept as
// written.
TEST(TabularReaderTest, RowsBecomeAlignmentsGroupedByQuery) {
    // Two lines as blastn 2.12 wrote them for TabularReader::kFormat, the second on the
    // subject's minus strand, then a title with a tab in it.
    std::istringstream in(
        "q0\t2814816\t1\t50\t517\t566\t50\t50\t0\t50\tATGTCGGAAAAAGAAATTTGGGAAAAAGTGCTTGAAATTGCTCAA"
        "GAAAA"
        "\tATGTCGGAAAAAGAAATTTGGGAAAAAGTGCTTGAAATTGCTCAAGAAAA\tgi|29165615|ref|NC_002745.2| "
        "Staphylococcus aureus subsp. aureus N315 chromosome, complete genome\n"
        "q0\t2814816\t8\t24\t2328618\t2328602\t17\t17\t0\t17\tAAAAAGAAATTTGGGAA\tAAAAAGAAATTTGGGAA"
        "\tgi|29165615|ref|NC_002745.2| Staphylococcus aureus subsp. aureus N315 chromosome, "
        "complete genome\n"
        "q2\t1302\t3\t22\t10\t30\t19\t21\t1\t13\tACGTACGTAC-GTACGTACGT\tACGTACGTACAGTACGTACGA\t"
        "N315_0007 a\ttabbed title\r\n");
    // The test pushes a copy of each group so that its checks never depend on the callback's
    // vector after the call returns.
    std::vector<std::pair<size_t, std::vector<TabularRow>>> got;
    TabularReader::Read(in, [&](size_t q, std::vector<TabularRow>& rows) {
        got.push_back({q, rows});
    });
    // Only two groups arrive, numbered 0 and 2. No call is made for q1, which has no rows, and the
    // number comes from the name, not from a count of groups.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 0u);
    ASSERT_EQ(got[0].second.size(), 2u);
    const TabularRow& minus = got[0].second[1];
    EXPECT_EQ(minus.subjectLength, 2814816);
    EXPECT_EQ(minus.hsp.queryFrom, 8);
    EXPECT_EQ(minus.hsp.queryTo, 24);
    EXPECT_EQ(minus.hsp.hitFrom, 2328618);
    EXPECT_EQ(minus.hsp.hitTo, 2328602);
    EXPECT_TRUE(minus.hsp.minusStrand);
    EXPECT_FALSE(got[0].second[0].hsp.minusStrand);
    EXPECT_EQ(minus.hsp.score, 17);
    EXPECT_EQ(minus.hsp.identities, 17);
    EXPECT_EQ(minus.title,
              "gi|29165615|ref|NC_002745.2| Staphylococcus aureus subsp. aureus N315 chromosome, "
              "complete genome");
    EXPECT_EQ(got[1].first, 2u);
    const TabularRow& gapped = got[1].second.at(0);
    EXPECT_EQ(gapped.hsp.gaps, 1);
    EXPECT_EQ(gapped.hsp.alignLength, 21);
    EXPECT_EQ(gapped.hsp.querySeq, "ACGTACGTAC-GTACGTACGT");
    // Everything after the twelfth column belongs to the title, so its tab stays. The line's
    // closing CR is dropped.
    EXPECT_EQ(gapped.title, "N315_0007 a\ttabbed title");
}

TEST(TabularReaderTest, AnythingElseIsRefused) {
    // Here the query and subject texts are both 11 letters, and the eighth column also reads 11.
    // The bad lines below each break one of these rules: a first column not of the form q plus
    // digits, texts whose lengths differ, an eighth column that does not match the text length, a
    // number written as 1e2, or too few columns.
    const std::string good = "q1\t100\t1\t11\t5\t15\t11\t11\t0\t11\tACGTACGTACG\tACGTACGTACG\tt";
    TabularRow row;
    EXPECT_TRUE(TabularReader::Parse(good, row));
    for (const std::string& bad : {
             std::string("Warning: something"),
             std::string("x1\t100\t1\t11\t5\t15\t11\t11\t0\t11\tACGTACGTACG\tACGTACGTACG\tt"),
             std::string("q1\t100\t1\t11\t5\t15\t11\t11\t0\t11\tACGTACGTACG\tACGTACGTAC\tt"),
             std::string("q1\t100\t1\t11\t5\t15\t11\t12\t0\t11\tACGTACGTACG\tACGTACGTACG\tt"),
             std::string("q1\t1e2\t1\t11\t5\t15\t11\t11\t0\t11\tACGTACGTACG\tACGTACGTACG\tt"),
             std::string("q1\t100\t1\t11\t5\t15\t11\t11\t0\t11\tACGTACGTACG"),
         }) {
        EXPECT_FALSE(TabularReader::Parse(bad, row)) << bad;
    }
    // The rows of one query must come together.
    std::istringstream split(good + "\n" + "q2" + good.substr(2) + "\n" + good + "\n");
    // Parse only answers true or false for a single line. Read instead throws when q1's rows
    // resume after q2 has begun.
    EXPECT_THROW(TabularReader::Read(split, [](size_t, std::vector<TabularRow>&) {}),
                 std::runtime_error);
}

}  // namespace
