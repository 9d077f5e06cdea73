// Real reports of the legacy blastn programs (tests/data/legacy-blast, see its README), scanned
// as a job would. The expected measurements were counted by hand from each report's text.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "pipeline/judging/ReportScanner.h"

using namespace pembrask;

namespace {

std::string ReadReport(const std::string& name) {
    const std::string path = std::string(PEMBRASK_TEST_DATA) + "/legacy-blast/" + name;
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Measured {
    std::string hitName;
    int32_t qs, qe, sum, run, mismatches, threePrime;
    bool sensitivity;
};

std::vector<Measured> MeasuredAlignments(const ScanOutcome& outcome) {
    std::vector<Measured> measured;
    for (const JudgedAlignment& j : outcome.judged) {
        const HitRecord& r = j.record;
        measured.push_back({r.hitName, r.queryStart, r.queryEnd, r.mismatchPositionSum,
                            r.longestMatchRun, r.mismatchCount, r.threePrimeMismatchCount,
                            j.sensitivityRule});
    }
    return measured;
}

bool operator==(const Measured& a, const Measured& b) {
    return a.hitName == b.hitName && a.qs == b.qs && a.qe == b.qe && a.sum == b.sum &&
           a.run == b.run && a.mismatches == b.mismatches && a.threePrime == b.threePrime &&
           a.sensitivity == b.sensitivity;
}

void PrintTo(const Measured& m, std::ostream* os) {
    *os << "{\"" << m.hitName << "\" qs " << m.qs << " qe " << m.qe << " S " << m.sum << " R "
        << m.run << " M " << m.mismatches << " M3 " << m.threePrime
        << (m.sensitivity ? " sensitivity}" : " specificity}");
}

// blastn 2.0.10, four hits against an STS database; the query is 285 letters long and its
// own hit is wrapped over five blocks. LF line ends only; a second ">gi" sits on an indented
// continuation line and starts no hit.
class Report2010 : public ::testing::Test {
protected:
    void SetUp() override {
        report_ = ReadReport("blastn-2.0.10-hits-strands-wrap.txt");
        settings_ = DefaultSettings();
        settings_.BlastDataLib = "data/sts";
    }
    ScanOutcome Scan() { return ScanReport(report_, 285, settings_, true); }

    std::string report_;
    RunSettings settings_;
    const Measured own_{"gi|1348916|gb|G26684|G26684 human STS ST", 1, 60, 0, 1, 0, 0, true};
};

TEST_F(Report2010, TheOwnHitIsMeasuredOnItsFirstBlockAndFailsTheTailCondition) {
    // qe is 60, the end of the first block: 285 - 60 = 225 positions after it exceed d = 0.
    ScanOutcome outcome = Scan();
    EXPECT_EQ(MeasuredAlignments(outcome), std::vector<Measured>{own_});
    EXPECT_EQ(outcome.result, ScanResult::Failed);
    EXPECT_EQ(StatusText(outcome.verdict, outcome.reason), "Failed Sensitivity: Condition");
    EXPECT_EQ(outcome.hitSummary, own_.hitName);
}

TEST_F(Report2010, PlusPlusAlignmentsWithATolerantTail) {
    // d = (200 * 142) / 100 = 284 tolerates the 225 positions. The Plus / Minus hit is skipped;
    // the last alignment has a mismatch at column 5, position 215, beyond t = 192.
    settings_.ProbePosMismatches = 200;
    ScanOutcome outcome = Scan();
    const std::vector<Measured> expected = {
        own_,
        {"gi|4516686|dbj|AU026763.1|AU026763 Rattu", 221, 236, 0, 1, 0, 0, false},
        {"gi|6120827|gb|G55508.1|G55508 SHGC-10085", 210, 228, 5, 5, 1, 1, false},
    };
    EXPECT_EQ(MeasuredAlignments(outcome), expected);
    EXPECT_EQ(outcome.result, ScanResult::Passed);
}

TEST_F(Report2010, AllStrands) {
    settings_.ProbePosMismatches = 200;
    settings_.SensitivityStrand = 0;
    settings_.SpecStrand = 0;
    ScanOutcome outcome = Scan();
    const std::vector<Measured> expected = {
        own_,
        {"gi|720683|gb|G03725|G03725 human STS WI-", 260, 275, 0, 1, 0, 0, false},
        {"gi|4516686|dbj|AU026763.1|AU026763 Rattu", 221, 236, 0, 1, 0, 0, false},
        {"gi|6120827|gb|G55508.1|G55508 SHGC-10085", 210, 228, 5, 5, 1, 1, false},
    };
    EXPECT_EQ(MeasuredAlignments(outcome), expected);
    EXPECT_EQ(outcome.result, ScanResult::Passed);
}

// blastn 2.1.2, a 283,821-letter query against E. coli K-12: fourteen hits, the first with two
// alignments, six-digit coordinates. Judged as if for a 60-base probe (t = 42, so every
// mismatch lies in the 3' region) with limits that accept every alignment, so that the scan
// measures them all: b = 143165576 * 15 is close to the largest 32-bit number, and the 3'
// and run limits are far beyond these short alignments.
class Report212 : public ::testing::Test {
protected:
    void SetUp() override {
        report_ = ReadReport("blastn-2.1.2-multi-hsp.txt");
        settings_ = DefaultSettings();
        settings_.BlastDataLib = "db/Ecoli_K12";
        settings_.TotalMismatches = 143165576;
        settings_.ThreeEndMatches = 1000;
        settings_.LongestContigMatch = 1000;
    }
    ScanOutcome Scan() { return ScanReport(report_, 60, settings_, true); }

    std::string report_;
    RunSettings settings_;
};

TEST_F(Report212, PlusPlusAlignments) {
    ScanOutcome outcome = Scan();
    const std::vector<Measured> expected = {
        {"gb|AE000281", 211974, 211997, 12, 12, 1, 1, true},
        {"gb|AE000274", 227803, 227826, 18, 18, 1, 1, false},
        {"gb|AE000502", 171913, 171935, 8, 8, 1, 1, false},
        {"gb|AE000443", 160348, 160366, 0, 1, 0, 0, false},
        {"gb|AE000287", 94068, 94086, 0, 1, 0, 0, false},
        {"gb|AE000201", 249230, 249248, 0, 1, 0, 0, false},
    };
    EXPECT_EQ(MeasuredAlignments(outcome), expected);
    EXPECT_EQ(outcome.result, ScanResult::Passed);
    // The first hit names the summary although its alignments are Plus / Minus.
    EXPECT_EQ(outcome.hitSummary, "gb|AE000450");
}

TEST_F(Report212, AllStrandsJudgeTheFirstAlignmentOfEachHit) {
    settings_.SensitivityStrand = 0;
    settings_.SpecStrand = 0;
    ScanOutcome outcome = Scan();
    const std::vector<Measured> expected = {
        {"gb|AE000450", 79116, 79153, 34, 14, 2, 2, true},  // its second alignment is skipped
        {"gb|AE000359", 193000, 193023, 0, 1, 0, 0, false},
        {"gb|AE000281", 211974, 211997, 12, 12, 1, 1, false},
        {"gb|AE000274", 227803, 227826, 18, 18, 1, 1, false},
        {"gb|AE000117", 2754, 2773, 0, 1, 0, 0, false},
        {"gb|AE000502", 171913, 171935, 8, 8, 1, 1, false},
        {"gb|AE000454", 176663, 176681, 0, 1, 0, 0, false},
        {"gb|AE000443", 160348, 160366, 0, 1, 0, 0, false},
        {"gb|AE000404", 193629, 193647, 0, 1, 0, 0, false},
        {"gb|AE000369", 50797, 50819, 5, 5, 1, 1, false},
        {"gb|AE000287", 94068, 94086, 0, 1, 0, 0, false},
        {"gb|AE000283", 104663, 104681, 0, 1, 0, 0, false},
        {"gb|AE000253", 191578, 191596, 0, 1, 0, 0, false},
        {"gb|AE000201", 249230, 249248, 0, 1, 0, 0, false},
    };
    EXPECT_EQ(MeasuredAlignments(outcome), expected);
    EXPECT_EQ(outcome.result, ScanResult::Passed);
}

// blastn 2.2.16, cut after the first block of a 3,229-column gapped alignment to chr1.
TEST(LegacyReportTest, TruncatedReportWithFourMismatches) {
    RunSettings settings = DefaultSettings();
    settings.BlastDataLib = "db/blast1";
    ScanOutcome outcome =
        ScanReport(ReadReport("blastn-2.2.16-truncated.txt"), 38526, settings, true);
    // Mismatches at columns 4, 20, 24 and 54; the runs a mismatch ended are 4, 15, 3 and 29.
    // t = 38526 - 12713 + 1 = 25814, so all four lie in the 3' region.
    EXPECT_EQ(MeasuredAlignments(outcome),
              (std::vector<Measured>{{"chr1", 29757, 29816, 102, 29, 4, 4, true}}));
    // c = 29757 * 14878 + 102 is far above b = 67 * 9632.
    ASSERT_EQ(outcome.judged.size(), 1u);
    EXPECT_EQ(outcome.judged[0].trace.score, 442724748);
    EXPECT_EQ(outcome.judged[0].trace.scoreLimit, 645344);
    EXPECT_EQ(StatusText(outcome.verdict, outcome.reason), "Failed Sensitivity: Score");
}

TEST(LegacyReportTest, NoHitsFound) {
    ScanOutcome outcome =
        ScanReport(ReadReport("blastn-2.2.2-no-hits.txt"), 7, DefaultSettings(), true);
    EXPECT_EQ(outcome.result, ScanResult::Failed);
    EXPECT_TRUE(outcome.judged.empty());
    EXPECT_EQ(outcome.hitSummary, "");
    EXPECT_EQ(outcome.verdict, Verdict::None);
}

}  // namespace
