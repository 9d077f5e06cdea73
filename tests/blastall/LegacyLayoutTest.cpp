// The report writer held against real legacy reports: every line kind of an alignment
// section is rebuilt from the numbers and letters the fixture shows and must come out
// byte for byte as the fixture prints it.
#include <gtest/gtest.h>

#include <sstream>

#include "LegacyFixture.h"
#include "tools/blastall/LegacyFormat.h"
#include "tools/blastall/LegacyReportWriter.h"

using namespace blastall;

namespace {

// Every line, the last included, gets its newline, so a block joined here ends with one newline
// and the caller adds the blank line that follows.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += l + "\n";
    }
    return out;
}

// Only coordinates, strand and letters come from the fixture; scores and counts keep Hsp's
// defaults unless a test parses them in.
Hsp HspOf(const FixtureAlignment& a) {
    Hsp h;
    h.queryFrom = a.queryStart;
    h.queryTo = a.queryEnd;
    h.hitFrom = a.subjectStart;
    h.hitTo = a.subjectEnd;
    h.minusStrand = a.minus;
    h.querySeq = a.querySeq;
    h.hitSeq = a.subjectSeq;
    return h;
}

// " Score =  517 bits (261), Expect = e-146" -> bits, raw score, E-value.
void ParseScore(const std::string& line, Hsp& h) {
    // For " Score =  517 bits (261), Expect = e-146", stod skips the spaces after the first '='
    // and stops at " bits", giving 517; stoll after '(' gives 261; rfind finds Expect's "= ",
    // leaving "e-146", which becomes "1e-146".
    std::string bits = line.substr(line.find('=') + 1);
    h.bitScore = std::stod(bits);
    h.score = std::stoll(line.substr(line.find('(') + 1));
    std::string e = line.substr(line.rfind("= ") + 2);
    h.evalue = std::stod(e[0] == 'e' ? "1" + e : e);  // legacy drops the leading digit below 1e-99
}

// " Identities = 101/119 (84%), Gaps = 1/119 (0%)"
void ParseIdentities(const std::string& line, Hsp& h) {
    // For " Identities = 101/119 (84%), Gaps = 1/119 (0%)", the stream reads 101, the slash and
    // 119, and stoll after "Gaps = " stops at the slash, giving 1; a line without Gaps gives 0.
    std::istringstream in(line.substr(line.find('=') + 1));
    char slash = 0;
    in >> h.identities >> slash >> h.alignLength;
    const auto gaps = line.find("Gaps = ");
    h.gaps = gaps == std::string::npos ? 0 : std::stoll(line.substr(gaps + 7));
}

// In this fixture the first printed word of a definition is its own id; the others print only the
// title, so the test gives them an ordinal id and the whole text as the title.
bool ParsedIds(const std::string& file) {
    return file == "blastn-2.1.2-multi-hsp.txt";  // made by formatdb -o T
}

class BlastallAlignmentTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BlastallAlignmentTest, AlignmentBlocksMatchTheFixture) {
    const LegacyFixture f = LegacyFixture::Load(GetParam());
    ASSERT_FALSE(f.hits.empty());
    int checked = 0;
    for (const FixtureHit& hit : f.hits) {
        for (const FixtureAlignment& a : hit.alignments) {
            ASSERT_FALSE(a.blockLines.empty()) << a.scoreLine;
            // The writer's blocks must end with the empty line that follows the last Sbjct row,
            // hence the extra newline after the joined block lines.
            EXPECT_EQ(legacy::AlignmentBlocks(HspOf(a)), Joined(a.blockLines) + "\n")
                << a.scoreLine;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_P(BlastallAlignmentTest, ScoreIdentitiesAndStrandLinesMatchTheFixture) {
    const LegacyFixture f = LegacyFixture::Load(GetParam());
    for (const FixtureHit& hit : f.hits) {
        for (const FixtureAlignment& a : hit.alignments) {
            Hsp h = HspOf(a);
            ParseScore(a.scoreLine, h);
            ParseIdentities(a.identitiesLine, h);
            // 2.2.4 printed its one score above 99.9 with a decimal ("648.7"), against its rule.
            if (a.scoreLine.find("648.7") == std::string::npos) {
                EXPECT_EQ(legacy::ScoreLine(h), a.scoreLine);
            }
            EXPECT_EQ(legacy::IdentitiesLine(h), a.identitiesLine);
            EXPECT_EQ(legacy::StrandLine(h), a.strandLine);
        }
    }
}

TEST_P(BlastallAlignmentTest, DefinitionLinesWrapAsInTheFixture) {
    const std::string file = GetParam();
    const LegacyFixture f = LegacyFixture::Load(file);
    for (const FixtureHit& hit : f.hits) {
        // The text as the database holds it: the printed words, one space apart.
        std::istringstream words(Joined(hit.definitionLines).substr(1));
        std::string word, text;
        while (words >> word) {
            text += (text.empty() ? "" : " ") + word;
        }
        Hit h;
        if (ParsedIds(file)) {
            const auto space = text.find(' ');
            h.definitions.push_back({text.substr(0, space), text.substr(space + 1)});
        } else {
            h.definitions.push_back({"gnl|BL_ORD_ID|0", text});
        }
        // The continuation indent follows the width of the alignment's coordinates, so it is taken
        // from the hit's first alignment.
        const int width = legacy::NumberWidth(HspOf(hit.alignments.front()));
        EXPECT_EQ(legacy::DefinitionLines(h, width), hit.definitionLines);
        // Eras after 2.0.x: a fixed indent of ten, whatever the number width.
        if (file.rfind("blastn-2.0.", 0) != 0) {
            EXPECT_EQ(hit.lengthLine.rfind("          Length = ", 0), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyReports, BlastallAlignmentTest,
                         ::testing::Values("blastn-2.0.10-hits-strands-wrap.txt",
                                           "blastn-2.1.2-multi-hsp.txt",
                                           "blastn-2.2.4-gapped-multi-hsp.txt",
                                           "blastn-2.2.16-truncated.txt"));

// Lines `expected` must appear in `text` one after another, starting at some line.
void ExpectConsecutiveLines(const std::string& text, const std::vector<std::string>& expected) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        lines.push_back(l);
    }
    // The bound keeps a run that would end past the last line from being compared; the first line
    // only filters before the full comparison.
    for (size_t start = 0; start + expected.size() <= lines.size(); ++start) {
        if (lines[start] != expected.front()) {
            continue;
        }
        if (std::equal(expected.begin(), expected.end(),
                       lines.begin() + static_cast<long>(start))) {
            return;
        }
    }
    // On failure, both the wanted run and the whole report are printed, so the mismatch can be
    // seen side by side.
    ADD_FAILURE() << "not found in the report:\n" << Joined(expected) << "report:\n" << text;
}

// When the first line is not found, the one-line result still makes the caller's search fail with
// that line shown, after the EXPECT above has already failed.
std::vector<std::string> Slice(const LegacyFixture& f, const std::string& first, size_t count) {
    const int at = f.Find(first);
    EXPECT_GE(at, 0) << first;
    if (at < 0) {
        return {first};
    }
    return {f.lines.begin() + at, f.lines.begin() + at + static_cast<long>(count)};
}

// The values the 2.2.4 report was made with, fed through the writer.
SearchResults YeastSearch(const std::string& queryTitle, int64_t queryLength) {
    SearchResults r;
    // These fixed values are fed in so that the writer's header and footer can be compared with
    // the fixture's text line for line.
    r.database = {"/data/blast/yeast.nt", "Aug 12, 2003 12:35 PM", 17, 12155026};
    QueryResult q;
    q.title = queryTitle;
    q.length = queryLength;
    q.lambda = 1.374;
    q.kappa = 0.711;
    q.entropy = 1.31;
    r.queries.push_back(q);
    return r;
}

TEST(BlastallReportTest, HeaderAndFooterLinesMatchTheFixture) {
    const LegacyFixture f = LegacyFixture::Load("blastn-2.2.4-gapped-multi-hsp.txt");
    const std::string report = LegacyReportWriter(500, 250).Write(YeastSearch("contig_200", 5116));
    ExpectConsecutiveLines(
        report, {f.lines.begin() + 3, f.lines.begin() + 14});  // Reference .. database counts
    ExpectConsecutiveLines(report, Slice(f, "  Database: /data/blast/yeast.nt", 14));
}

TEST(BlastallReportTest, LongQueryTitleWrapsAndLargeLengthGetsCommas) {
    const LegacyFixture f = LegacyFixture::Load("blastn-2.1.2-multi-hsp.txt");
    const std::string title =
        "AE003528 Drosophila melanogaster genomic scaffold 142000013386050 section 40 of 54, "
        "complete sequence.";
    ExpectConsecutiveLines(LegacyReportWriter(500, 250).Write(YeastSearch(title, 283821)),
                           Slice(f, "Query= AE003528 Drosophila melanogaster genomic scaffold", 3));
}

TEST(BlastallReportTest, NoHitsSectionMatchesTheFixture) {
    // The multi-query fixture (era of 2.2.15 on): search line, the message, two empty lines.
    const LegacyFixture f = LegacyFixture::Load("blastx-2.2.20-multi-query.txt");
    // An empty title makes the writer print "Query= " with its trailing space, which the second
    // check below requires.
    const std::string report = LegacyReportWriter(500, 250).Write(YeastSearch("", 50));
    ExpectConsecutiveLines(
        report, Slice(f, "Searching..................................................done", 5));
    ExpectConsecutiveLines(report, {"Query= ", "         (50 letters)", ""});
}

TEST(BlastallReportTest, EveryQueryGetsACompleteReportWithItsOwnStatistics) {
    // As the releases before 2.2.15 wrote a file of several queries: report after report,
    // each with the statistics of its own search.
    SearchResults two = YeastSearch("first", 50);
    QueryResult second = two.queries.front();
    second.title = "second";
    second.length = 2000;
    second.hspLengthAdjustment = 19;
    // With a length adjustment of 19, the report must show an effective query length of 2000 - 19
    // = 1981.
    second.effectiveSpace = 24058218981;
    two.queries.push_back(second);
    const LegacyReportWriter writer(500, 250);
    const std::string report = writer.Write(two);
    const std::string alone = writer.WriteQuery(two, second);
    // A report of several queries must be nothing more than each query's own report, written one
    // after another in order.
    ASSERT_EQ(report, writer.WriteQuery(two, two.queries.front()) + alone);
    for (const char* line :
         {"Length of query: 2000", "Length adjustment: 19", "Effective length of query: 1981",
          "Effective search space used: 24058218981"}) {
        ExpectConsecutiveLines(alone, {line});
    }
    // 41 is the length of the expected text, 29 letters of label, 11 digits and the newline, so
    // this last line must end the report.
    EXPECT_EQ(alone.substr(alone.size() - 41), "Effective search space used: 24058218981\n");
}

TEST(BlastallReportTest, SummaryLineMatchesTheFixture) {
    const LegacyFixture f = LegacyFixture::Load("blastn-2.2.16-truncated.txt");
    Hit hit;
    hit.definitions.push_back({"gnl|BL_ORD_ID|0", "chr1"});
    Hsp h;
    h.bitScore = 3971.4;
    h.evalue = 0;
    hit.hsps.push_back(h);
    EXPECT_GE(f.Find(legacy::SummaryLine(hit)), 0) << legacy::SummaryLine(hit);
    // The column header of the summary list sits after 65 spaces, the same indent the fixture
    // uses.
    EXPECT_GE(f.Find(std::string(65, ' ') + "Score    E"), 0);
}

TEST(BlastallFormatTest, NumbersFollowTheLegacyRules) {
    // These pairs show the rules: 5e-146 keeps only its exponent, 3.2e-18 keeps one digit, 0.04 is
    // padded to "0.040", and 10 is right-aligned in five columns.
    const std::vector<std::pair<double, std::string>> evalues = {
        {1e-200, "0.0"}, {5e-146, "e-146"}, {3.2e-18, "3e-18"}, {0.004, "0.004"},
        {0.04, "0.040"}, {0.65, "0.65"},    {1.6, "1.6"},       {10.0, "   10"}};
    for (const auto& [value, text] : evalues) {
        EXPECT_EQ(legacy::Evalue(value), text) << value;
    }
    const std::vector<std::pair<int64_t, std::string>> counts = {
        {17, "17"}, {5116, "5116"}, {10000, "10000"}, {38526, "38,526"}, {12155026, "12,155,026"}};
    for (const auto& [value, text] : counts) {
        EXPECT_EQ(legacy::WithCommas(value), text) << value;
    }
}

TEST(BlastallFormatTest, FilteredQueryLettersShowAsNWithoutMatchMarks) {
    Hsp h;
    h.queryFrom = 11;
    h.queryTo = 20;
    h.hitFrom = 101;
    h.hitTo = 110;
    h.querySeq = "ACGTaaaaCG";
    h.hitSeq = "ACGTAAAACG";
    h.identities = 10;
    h.alignLength = 10;
    // Query letters run from 11 to 20, so 0-based 14..17 are 1-based 15..18, alignment offsets 4
    // to 7, the four "aaaa" letters, which print as n.
    legacy::MaskQuery(h, {{14, 17}});  // 0-based: query positions 15 to 18
    // The four masked positions were identities, so 10 - 4 = 6 remain; the block then shows no
    // match marks under the n letters.
    EXPECT_EQ(h.identities, 6);
    EXPECT_EQ(legacy::AlignmentBlocks(h), std::string(21, ' ') +
                                              "\n"
                                              "Query: 11  acgtnnnncg 20\n"
                                              "           ||||    ||\n"
                                              "Sbjct: 101 acgtaaaacg 110\n\n");
}

}  // namespace
