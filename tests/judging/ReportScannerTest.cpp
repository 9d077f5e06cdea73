#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pipeline/judging/ReportScanner.h"
#include "tests/judging/ReportBuilder.h"

using namespace pembrask;
using namespace pembrask::testing;

namespace {

ScanOutcome Scan(const std::string& report, int32_t probeLength,
                 const RunSettings& settings = DefaultSettings()) {
    return ScanReport(report, probeLength, settings, /*trace=*/true);
}

std::string OneHit(const std::string& definition, int qs, const std::string& match, int qe) {
    return ReportHeader() + DefinitionLine(definition) + Alignment("Plus / Plus", qs, match, qe) +
           ReportFooter();
}

// --- Measuring one alignment ---------------------------------------------------------------

struct MatchCase {
    const char* name;
    int32_t probeLength;
    int queryStart;
    std::string match;
    int queryEnd;
    int32_t sum, run, mismatches, threePrime;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class MatchLineTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchLineTable, Measures) {
    const MatchCase& c = GetParam();
    ScanOutcome outcome =
        Scan(OneHit("SA0001 dnaA", c.queryStart, c.match, c.queryEnd), c.probeLength);
    ASSERT_EQ(outcome.judged.size(), 1u);
    const HitRecord& r = outcome.judged[0].record;
    EXPECT_TRUE(outcome.judged[0].sensitivityRule);
    EXPECT_EQ(r.probeLength, c.probeLength);
    EXPECT_EQ(r.queryStart, c.queryStart);
    EXPECT_EQ(r.queryEnd, c.queryEnd);
    EXPECT_EQ(r.mismatchPositionSum, c.sum);
    EXPECT_EQ(r.longestMatchRun, c.run);
    EXPECT_EQ(r.mismatchCount, c.mismatches);
    EXPECT_EQ(r.threePrimeMismatchCount, c.threePrime);
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, MatchLineTable,
    ::testing::Values(
        // t = 20 - 6 + 1 = 15: position 9 lies before it, 17 beyond; the closing run of three
        // is not counted.
        MatchCase{"TwentyBases", 20, 1, Bars(8) + " " + Bars(7) + " " + Bars(3), 20, 24, 8, 2, 1},
        MatchCase{"GapFreeFifty", 50, 1, Bars(50), 50, 0, 1, 0, 0},
        // t = 35: a mismatch at position 35 is not in the 3' region, one at 36 is.
        MatchCase{"RegionBoundary", 50, 30, Bars(5) + "  " + Bars(4), 40, 11, 5, 2, 1},
        // Two mismatches in a row end one run; the longer run after them closes the alignment.
        MatchCase{"AdjacentMismatches", 50, 1, "|||  " + Bars(10), 15, 7, 3, 2, 0},
        // A "<" is not a column.
        MatchCase{"LessThanIsNoColumn", 20, 1, "||||<|||| ||<||||| |||", 20, 24, 8, 2, 1},
        // Columns beyond qe - qs + 1 (a gap in the query) are not read.
        MatchCase{"ColumnsBeyondTheEnd", 50, 1, Bars(10) + "  |", 10, 0, 1, 0, 0},
        // The end number may begin with any digit.
        MatchCase{"EndNumber95", 100, 80, Bars(16), 95, 0, 1, 0, 0},
        MatchCase{"EndNumber9", 50, 1, Bars(9), 9, 0, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Hit names -----------------------------------------------------------------------------

struct NameCase {
    const char* name;
    std::string database;  // the "BLAST Data Lib" setting
    std::string definition;
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class HitNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(HitNameTable, CutsTheName) {
    const NameCase& c = GetParam();
    RunSettings settings = DefaultSettings();
    settings.BlastDataLib = c.database;
    ScanOutcome outcome = Scan(OneHit(c.definition, 1, Bars(50), 50), 50, settings);
    EXPECT_EQ(outcome.hitSummary, c.expected);
    ASSERT_EQ(outcome.judged.size(), 1u);
    EXPECT_EQ(outcome.judged[0].record.hitName, c.expected);
    EXPECT_EQ(outcome.result, ScanResult::Passed);
}

INSTANTIATE_TEST_SUITE_P(
    Databases, HitNameTable,
    ::testing::Values(
        NameCase{"COL", "db/COL", "SACOL0001 dnaA, chromosomal replication", "SACOL0001 dnaA"},
        // Without a comma the name runs on through the next lines up to the comma of the
        // score line, keeping only 40 characters.
        NameCase{"COLRunsOn", "db/COL", "SACOL0001 dnaA",
                 std::string("SACOL0001 dnaA\r\n          Length = 1000\r")},
        NameCase{"EcoliK12", "genomes/Ecoli_K12", "gi|16127995|ref|NP_414542.1| thrL",
                 "gi|16127995|ref|NP_414542"},
        NameCase{"EcoliK12RunsOn", "Ecoli_K12", "b0001 thrL leader",
                 std::string("b0001 thrL leader\r\n          Length = 10")},
        NameCase{"MW2Trimmed", "db/MW2", "  MW0001 dnaA  ", "MW0001 dnaA"},
        NameCase{"CFT073CutAt40", "db/CFT073",
                 "c0001 dnaA chromosomal replication initiator protein",
                 "c0001 dnaA chromosomal replication initi"},
        NameCase{"N315SecondWord", "db/N315", "SA0001 dnaA chromosomal", "dnaA"},
        NameCase{"N315EndsAtLineEnd", "db/N315", "SA0001 dnaA", "dnaA"},
        NameCase{"N315DoubleSpace", "db/N315", "SA0001  dnaA", ""},
        // One word only: the first space is in the next line's indentation.
        NameCase{"N315OneWord", "db/N315", "SA0001", ""},
        NameCase{"NC002745", "db/NC_002745", "SAV0001 dnaA gene", "dnaA"},
        NameCase{"N315LessThanIgnored", "db/N315", "SA0001 dn<aA", "dnaA"},
        NameCase{"OtherFromFirstLetter", "data/sts", "  gi|720683|gb|G03725| human STS",
                 "gi|720683|gb|G03725| human STS"},
        NameCase{"OtherFromFirstDigit", "data/sts", "|7| x", "7| x"},
        NameCase{"OtherCutAt40", "data/sts", "gi|1348916|gb|G26684|G26684 human STS STS_D11570.",
                 "gi|1348916|gb|G26684|G26684 human STS ST"},
        // Database names are compared exactly.
        NameCase{"LowerCaseColIsOther", "db/col", "SACOL0001 dnaA, chromosomal",
                 "SACOL0001 dnaA, chromosomal"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportScannerTest, DatabaseNameIsThePartAfterTheLastSlash) {
    EXPECT_EQ(DatabaseName("db/N315"), "N315");
    EXPECT_EQ(DatabaseName("/srv/blast/db/COL"), "COL");
    EXPECT_EQ(DatabaseName("MW2"), "MW2");
    EXPECT_EQ(DatabaseName("db/"), "");
}

// --- Which alignments are judged -----------------------------------------------------------

struct StrandCase {
    const char* name;
    int32_t sensitivityStrand, specificityStrand;
    std::vector<int32_t> judgedStarts;
};

void PrintTo(const StrandCase& c, std::ostream* os) {
    *os << c.name;
}

class StrandTable : public ::testing::TestWithParam<StrandCase> {};

TEST_P(StrandTable, JudgesTheQualifyingAlignments) {
    const StrandCase& c = GetParam();
    // Three hits: two Plus / Plus alignments, one Minus / Minus, one Plus / Minus. Every
    // alignment passes either rule with these settings, so only the strands decide.
    const std::string report =
        ReportHeader() + DefinitionLine("SA0001 first") +
        Alignment("Plus / Plus", 20, Bars(31), 50) + Alignment("Plus / Plus", 21, Bars(30), 50) +
        DefinitionLine("SA0002 second") + Alignment("Minus / Minus", 22, Bars(29), 50) +
        DefinitionLine("SA0003 third") + Alignment("Plus / Minus", 23, Bars(28), 50) +
        ReportFooter();
    RunSettings settings = DefaultSettings();
    settings.ThreeEndMatches = 100;
    settings.LongestContigMatch = 100;
    settings.SensitivityStrand = c.sensitivityStrand;
    settings.SpecStrand = c.specificityStrand;
    ScanOutcome outcome = Scan(report, 50, settings);

    std::vector<int32_t> starts;
    for (const JudgedAlignment& judged : outcome.judged) {
        starts.push_back(judged.record.queryStart);
        EXPECT_TRUE(judged.trace.accepted);
        EXPECT_EQ(judged.sensitivityRule, &judged == &outcome.judged.front());
    }
    EXPECT_EQ(starts, c.judgedStarts);
    // The first hit names the summary even when its alignments are skipped.
    EXPECT_EQ(outcome.hitSummary, "first");
    if (c.judgedStarts.empty()) {
        EXPECT_EQ(outcome.result, ScanResult::Failed);
        EXPECT_EQ(outcome.verdict, Verdict::None);  // no rule ran
    } else {
        EXPECT_EQ(outcome.result, ScanResult::Passed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StrandTable,
    ::testing::Values(
        // "All": the first alignment of every hit, its strand unread.
        StrandCase{"All", 0, 0, {20, 22, 23}}, StrandCase{"PlusPlus", 1, 1, {20, 21}},
        StrandCase{"MinusMinus", 2, 2, {22}}, StrandCase{"OutOfRange", 3, 3, {}},
        StrandCase{"Negative", -1, -1, {}},
        // The sensitivity strand applies until the first judgement, the specificity one after.
        StrandCase{"AllThenPlus", 0, 1, {20, 21}}, StrandCase{"PlusThenAll", 1, 0, {20, 22, 23}},
        StrandCase{"MinusThenPlus", 2, 1, {22}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Definition lines, keywords and the end of a scan ---------------------------------------

TEST(ReportScannerTest, OnlyAGreaterThanAfterALineFeedStartsAHit) {
    const std::string alignment = Alignment("Plus / Plus", 1, Bars(50), 50);
    for (const std::string& report :
         {">SA0001 dnaA\r\n" + alignment,                      // the very first character
          ReportHeader() + "  >SA0001 dnaA\r\n" + alignment,   // indented
          ReportHeader() + "\r>SA0001 dnaA\r\n" + alignment,   // after a carriage return
          ReportHeader() + "\n<>SA0001 dnaA\r\n" + alignment,  // "<" is still a character
          ReportHeader() + alignment,                          // no definition line
          std::string()}) {
        ScanOutcome outcome = Scan(report, 50, DefaultSettings());
        EXPECT_EQ(outcome.result, ScanResult::Failed);
        EXPECT_TRUE(outcome.judged.empty());
        EXPECT_EQ(outcome.hitSummary, "");
        EXPECT_EQ(outcome.verdict, Verdict::None);
    }
}

TEST(ReportScannerTest, ADefinitionLineInsideAnAlignmentSearchChangesNothing) {
    // With "All" the scanner looks for "Query: " right after the name; a second definition
    // line then neither restarts the name nor empties it.
    RunSettings settings = DefaultSettings();
    settings.SensitivityStrand = 0;
    const std::string report = ReportHeader() + DefinitionLine("SA0001 first") +
                               DefinitionLine("SA0002 second") +
                               Alignment("Plus / Plus", 1, Bars(50), 50);
    ScanOutcome outcome = Scan(report, 50, settings);
    ASSERT_EQ(outcome.judged.size(), 1u);
    EXPECT_EQ(outcome.judged[0].record.hitName, "first");
    EXPECT_EQ(outcome.hitSummary, "first");
}

TEST(ReportScannerTest, AMismatchingCharacterIsNotTriedAsTheKeywordStart) {
    // "SStrand = " and "QQuery: " contain the keywords, but a scan that never looks back does
    // not see them there.
    std::string strand = OneHit("SA0001 dnaA", 1, Bars(50), 50);
    strand.replace(strand.find(" Strand = "), 10, "SStrand = ");
    EXPECT_TRUE(Scan(strand, 50).judged.empty());

    RunSettings all = DefaultSettings();
    all.SensitivityStrand = 0;
    std::string query = OneHit("SA0001 dnaA", 1, Bars(50), 50);
    query.replace(query.find("Query: 1 "), 8, "QQuery: 1");
    EXPECT_TRUE(Scan(query, 50, all).judged.empty());
}

TEST(ReportScannerTest, TheFirstRejectionEndsTheScan) {
    // The second hit's query line is unreadable: a scan that went on would say so.
    const std::string report =
        ReportHeader() + DefinitionLine("SA0001 first") +
        Alignment("Plus / Plus", 1, Bars(49), 49) + DefinitionLine("SA0002 second") +
        Alignment("Plus / Plus", 1, Bars(50), 50).replace(0, 0, "Query:  x\r\n");
    RunSettings settings = DefaultSettings();
    settings.SensitivityStrand = 0;  // "Query: " is sought right after each name
    settings.SpecStrand = 0;
    ScanOutcome outcome = Scan(report, 50, settings);
    EXPECT_EQ(outcome.result, ScanResult::Failed);
    ASSERT_EQ(outcome.judged.size(), 1u);
    EXPECT_EQ(outcome.verdict, Verdict::FailedSensitivity);
    EXPECT_EQ(outcome.reason, Reason::Condition);
    EXPECT_EQ(outcome.hitSummary, "first");
}

TEST(ReportScannerTest, LaterAlignmentsGoToTheSpecificityRule) {
    // The second alignment covers the 3' region: k = 50 - 35 - 0 = 15 >= 8.
    const std::string report =
        ReportHeader() + DefinitionLine("SA0001 own") + Alignment("Plus / Plus", 1, Bars(50), 50) +
        DefinitionLine("SA0002 other") + Alignment("Plus / Plus", 1, Bars(50), 50) + ReportFooter();
    ScanOutcome outcome = Scan(report, 50, DefaultSettings());
    EXPECT_EQ(outcome.result, ScanResult::Failed);
    ASSERT_EQ(outcome.judged.size(), 2u);
    EXPECT_TRUE(outcome.judged[0].sensitivityRule);
    EXPECT_FALSE(outcome.judged[1].sensitivityRule);
    EXPECT_EQ(outcome.judged[1].record.hitName, "other");
    EXPECT_EQ(outcome.verdict, Verdict::FailedSpecificity);
    EXPECT_EQ(outcome.reason, Reason::Condition);
    EXPECT_EQ(outcome.hitSummary, "own");
}

TEST(ReportScannerTest, TheRejectingAlignmentsSpanIsKeptWithoutTrace) {
    // Own target whole, then another gene over positions 12 to 50: the specificity rule
    // rejects the second alignment, and its span is the outcome's.
    const std::string report =
        ReportHeader() + DefinitionLine("SA0001 own") + Alignment("Plus / Plus", 1, Bars(50), 50) +
        DefinitionLine("SA0002 other") + Alignment("Plus / Plus", 12, Bars(39), 50) +
        DefinitionLine("SA0003 later") + Alignment("Plus / Plus", 3, Bars(20), 22) + ReportFooter();
    const ScanOutcome outcome = ScanReport(report, 50, DefaultSettings());
    EXPECT_EQ(outcome.verdict, Verdict::FailedSpecificity);
    EXPECT_EQ(outcome.rejectedQueryStart, 12);
    EXPECT_EQ(outcome.rejectedQueryEnd, 50);

    // The first alignment rejected by the sensitivity rule: its own span.
    const ScanOutcome own =
        ScanReport(OneHit("SA0001 dnaA", 3, Bars(40), 42), 50, DefaultSettings());
    EXPECT_EQ(own.verdict, Verdict::FailedSensitivity);
    EXPECT_EQ(own.rejectedQueryStart, 3);
    EXPECT_EQ(own.rejectedQueryEnd, 42);

    // Accepted, or nothing judged: no span.
    for (const std::string& text : {OneHit("SA0001 dnaA", 1, Bars(50), 50), ReportHeader()}) {
        const ScanOutcome none = ScanReport(text, 50, DefaultSettings());
        EXPECT_NE(none.verdict, Verdict::FailedSpecificity);
        EXPECT_NE(none.verdict, Verdict::FailedSensitivity);
        EXPECT_EQ(none.rejectedQueryStart, 0);
        EXPECT_EQ(none.rejectedQueryEnd, 0);
    }
}

TEST(ReportScannerTest, AnUnfinishedAlignmentIsNotJudged) {
    const std::string first =
        ReportHeader() + DefinitionLine("SA0001 first") + Alignment("Plus / Plus", 1, Bars(50), 50);
    std::string cut = OneHit("SA0002 second", 1, Bars(50), 50);
    cut = cut.substr(0, cut.find(Bars(50)) + 50);  // ends right after the last column
    for (const std::string& tail : {cut, cut.substr(0, cut.size() - 10)}) {
        ScanOutcome alone = Scan(tail, 50);
        EXPECT_EQ(alone.result, ScanResult::Failed);
        EXPECT_TRUE(alone.judged.empty());
        // After an accepted alignment the result is that alignment's.
        ScanOutcome after = Scan(first + tail.substr(ReportHeader().size()), 50);
        EXPECT_EQ(after.result, ScanResult::Passed);
        EXPECT_EQ(after.judged.size(), 1u);
    }
}

// --- Unreadable coordinates ----------------------------------------------------------------

size_t LineOf(const std::string& text, const std::string& piece) {
    const size_t at = text.find(piece);
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST(ReportScannerTest, ACoordinateThatIsNoNumberMakesTheReportUnreadable) {
    // A second space after "Query:" leaves the start number empty.
    std::string report = OneHit("SA0001 dnaA", 1, Bars(50), 50);
    report.replace(report.find("Query: 1 "), 9, "Query:  1 ");
    ScanOutcome outcome = Scan(report, 50, DefaultSettings());
    EXPECT_EQ(outcome.result, ScanResult::Unreadable);
    EXPECT_TRUE(outcome.judged.empty());
    // No rule was called; the probe's node says "Failed".
    EXPECT_EQ(StatusText(outcome.verdict, outcome.reason), "Failed");
    EXPECT_NE(outcome.unreadableReason.find("query start \"\""), std::string::npos)
        << outcome.unreadableReason;
    EXPECT_NE(outcome.unreadableReason.find("line " + std::to_string(LineOf(report, "Query:  1"))),
              std::string::npos)
        << outcome.unreadableReason;
    EXPECT_EQ(outcome.hitSummary, "dnaA");

    // An end number with a letter in it, after an accepted alignment.
    const std::string bad = "Query: 1 " + std::string(50, 'a') + " 5O\r\n";
    report = ReportHeader() + DefinitionLine("SA0001 first") +
             Alignment("Plus / Plus", 1, Bars(50), 50) + DefinitionLine("SA0002 second") +
             Alignment("Plus / Plus", 1, Bars(50), 50);
    report.replace(report.rfind("Query: 1 "), bad.size(), bad);
    outcome = Scan(report, 50, DefaultSettings());
    EXPECT_EQ(outcome.result, ScanResult::Unreadable);
    EXPECT_EQ(outcome.judged.size(), 1u);
    // Not the verdict of the alignment accepted before it.
    EXPECT_EQ(StatusText(outcome.verdict, outcome.reason), "Failed");
    EXPECT_NE(outcome.unreadableReason.find("query end \"5O\""), std::string::npos)
        << outcome.unreadableReason;

    // A start number beyond 32 bits.
    report = OneHit("SA0001 dnaA", 1, Bars(50), 50);
    report.replace(report.find("Query: 1 "), 9, "Query: 4294967297 ");
    EXPECT_EQ(Scan(report, 50).result, ScanResult::Unreadable);
}

TEST(ReportScannerTest, WithoutTraceNothingIsKept) {
    ScanOutcome outcome = ScanReport(OneHit("SA0001 dnaA", 1, Bars(50), 50), 50, DefaultSettings());
    EXPECT_EQ(outcome.result, ScanResult::Passed);
    EXPECT_TRUE(outcome.judged.empty());
    EXPECT_EQ(outcome.hitSummary, "dnaA");
    EXPECT_EQ(outcome.verdict, Verdict::Passed);
    EXPECT_EQ(outcome.reason, Reason::None);
}

}  // namespace

TEST(ReportScannerTest, AReportOfAHundredThousandAlignmentsIsJudgedToTheEnd) {
    // A repeat-rich probe against a large genome: every weak alignment is judged, none is lost.
    std::string report =
        ReportHeader() + DefinitionLine("SA0001 own") + Alignment("Plus / Plus", 1, Bars(50), 50);
    const std::string weak = Alignment("Plus / Plus", 1, Bars(12), 12);
    for (int i = 2; i <= 100000; ++i) {
        report += DefinitionLine("SA" + std::to_string(i) + " other") + weak;
    }
    report += ReportFooter();
    const ScanOutcome outcome = Scan(report, 50, DefaultSettings());
    EXPECT_EQ(outcome.result, ScanResult::Passed);
    EXPECT_EQ(outcome.judged.size(), 100000u);
    EXPECT_EQ(outcome.hitSummary, "own");
}
