#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "pipeline/judging/AcceptanceRules.h"

using namespace pembrask;

namespace {

HitRecord Record(int32_t L, int32_t qs, int32_t qe, int32_t M = 0, int32_t M3 = 0, int32_t R = 1,
                 int32_t S = 0) {
    HitRecord record;
    record.probeLength = L;
    record.queryStart = qs;
    record.queryEnd = qe;
    record.mismatchCount = M;
    record.threePrimeMismatchCount = M3;
    record.longestMatchRun = R;
    record.mismatchPositionSum = S;
    return record;
}

struct RuleCase {
    const char* name;
    bool sensitivity;  // which rule judges
    HitRecord record;
    bool accepted;
    Reason reason;
    std::function<void(RunSettings&)> adjust = nullptr;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<RuleCase>& info) {
    return info.param.name;
}

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTable, DecisionNamesTheRuleAndTheTestThatFired) {
    const RuleCase& c = GetParam();
    RunSettings settings = DefaultSettings();
    if (c.adjust) c.adjust(settings);
    const RuleDecision decision =
        c.sensitivity ? SensitivityRule(settings, c.record) : SpecificityRule(settings, c.record);
    EXPECT_EQ(decision.Accepted(), c.accepted);
    const Verdict rejected =
        c.sensitivity ? Verdict::FailedSensitivity : Verdict::FailedSpecificity;
    EXPECT_EQ(decision.verdict, c.accepted ? Verdict::None : rejected);
    EXPECT_EQ(decision.reason, c.reason);
}

// The defaults with a 50-base probe: sensitivity a 25, b 871, d 0; specificity a 34, b 136,
// g 8, t 35, span limit 79, u 15.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, RuleTable,
    ::testing::Values(
        RuleCase{"PerfectWholeProbe", true, Record(50, 1, 50), true, Reason::None},
        RuleCase{"EndsOneShort", true, Record(50, 1, 49), false, Reason::Condition},
        RuleCase{"LateStartScores882", true, Record(50, 42, 50), false, Reason::Score},
        RuleCase{"ScoreTestedBeforeTail", true, Record(50, 42, 49), false, Reason::Score},
        RuleCase{"Specificity5PrimeOnly", false, Record(50, 20, 34, 1, 0, 10), true, Reason::None},
        RuleCase{"SpecificityWhole3PrimeMatches", false, Record(50, 1, 50, 2, 1), false,
                 Reason::Condition},
        RuleCase{"SpecificityRunTooLong", false, Record(50, 20, 40, 2, 1, 12), false,
                 Reason::Length},
        RuleCase{"SpecificityScoreBelowScale", false, Record(50, 5, 34), false, Reason::Score},
        RuleCase{"SpecificitySpanEqualsU", false, Record(50, 10, 25), true, Reason::None},
        RuleCase{"SpecificityRunEqualsU", false, Record(50, 20, 30, 1, 0, 15), true, Reason::None},
        RuleCase{"SpecificityRunAboveU", false, Record(50, 20, 30, 1, 0, 16), false,
                 Reason::Length}),
    CaseName);

// Orders of the tests and settings other than the defaults.
INSTANTIATE_TEST_SUITE_P(
    Settings, RuleTable,
    ::testing::Values(
        // Span 80 beyond the limit 79 decides before the run test, which would also fire.
        RuleCase{"SpanBeforeLength", false, Record(50, 20, 100), false, Reason::Span,
                 [](RunSettings& s) { s.ThreeEndMatches = 1000; }},
        RuleCase{"SpanAtLimit", false, Record(50, 20, 99), true, Reason::None,
                 [](RunSettings& s) {
                     s.ThreeEndMatches = 1000;
                     s.LongestContigMatch = 200;
                 }},
        // d = (100 * 25) / 100 = 25 tolerates 25 positions after the alignment, not 26.
        RuleCase{"TailTolerance", true, Record(50, 1, 25), true, Reason::None,
                 [](RunSettings& s) { s.ProbePosMismatches = 100; }},
        RuleCase{"TailToleranceExceeded", true, Record(50, 1, 24), false, Reason::Condition,
                 [](RunSettings& s) { s.ProbePosMismatches = 100; }},
        // "Probe Pos" above 100 makes a negative: the scale is 0 and the rules still run.
        RuleCase{"NegativeRegionScaleZeroAccepts", true, Record(50, 1, 50), true, Reason::None,
                 [](RunSettings& s) { s.SensitivityProbePos = 150; }},
        RuleCase{"NegativeRegionScaleZeroRejects", true, Record(50, 2, 50), false, Reason::Score,
                 [](RunSettings& s) { s.SensitivityProbePos = 150; }},
        // a = 0 leaves the scale undefined: rejected by score instead of dividing by zero.
        RuleCase{"EfficiencyProbePos100", true, Record(50, 1, 50), false, Reason::Score,
                 [](RunSettings& s) { s.SensitivityProbePos = 100; }},
        RuleCase{"SpecificityProbePos100", false, Record(50, 20, 34), false, Reason::Score,
                 [](RunSettings& s) { s.SpecProbePos = 100; }},
        RuleCase{"EmptyProbeSensitivity", true, Record(0, 1, 1), false, Reason::Score},
        RuleCase{"EmptyProbeSpecificity", false, Record(0, 1, 1), false, Reason::Score}),
    CaseName);

// The span test has a reason of its own in code; users see, and results tables keep, the
// status text it always had.
TEST(AcceptanceRulesTest, TheSpanTestReadsAsScore) {
    EXPECT_EQ(StatusText(Verdict::FailedSpecificity, Reason::Span),
              StatusText(Verdict::FailedSpecificity, Reason::Score));
    EXPECT_EQ(StatusText(Verdict::FailedSpecificity, Reason::Span), "Failed Specificity: Score");
}

TEST(AcceptanceRulesTest, SensitivityTraceHoldsTheIntermediateNumbers) {
    RuleTrace trace;
    SensitivityRule(DefaultSettings(), Record(50, 42, 50), &trace);
    EXPECT_TRUE(trace.sensitivityRule);
    EXPECT_EQ(trace.fivePrimeLength, 25);
    EXPECT_EQ(trace.scoreLimit, 871);
    EXPECT_EQ(trace.score, 882);
    EXPECT_EQ(trace.threePrimeMismatchLimit, 0);
    EXPECT_FALSE(trace.tailCondition);
    EXPECT_FALSE(trace.accepted);
    EXPECT_EQ(trace.reason, Reason::Score);
}

TEST(AcceptanceRulesTest, SpecificityTraceHoldsTheIntermediateNumbers) {
    RuleTrace trace;
    SpecificityRule(DefaultSettings(), Record(50, 10, 25), &trace);
    EXPECT_FALSE(trace.sensitivityRule);
    EXPECT_EQ(trace.fivePrimeLength, 34);
    EXPECT_EQ(trace.scoreLimit, 136);
    EXPECT_EQ(trace.score, 325);  // Tri(10) + 26 + ... + 34
    EXPECT_EQ(trace.threePrimeMatchLimit, 8);
    EXPECT_FALSE(trace.threePrimeCondition);
    EXPECT_EQ(trace.span, 15);
    EXPECT_EQ(trace.spanLimit, 79);
    EXPECT_EQ(trace.longestMatchLimit, 15);
    EXPECT_TRUE(trace.accepted);

    SpecificityRule(DefaultSettings(), Record(50, 1, 50, 2, 1), &trace);
    EXPECT_TRUE(trace.threePrimeCondition);  // k = 50 - 35 - 1 = 14 >= 8
    EXPECT_EQ(trace.reason, Reason::Condition);

    RunSettings settings = DefaultSettings();
    settings.SpecProbePos = 100;
    SpecificityRule(settings, Record(50, 20, 34), &trace);
    EXPECT_EQ(trace.fivePrimeLength, 0);
    EXPECT_FALSE(trace.scoreLimit.has_value());
}

TEST(AcceptanceRulesTest, MeanPositionScale) {
    EXPECT_EQ(MeanPositionScale(7, 1), 7);
    EXPECT_EQ(MeanPositionScale(7, 2), 7);
    EXPECT_EQ(MeanPositionScale(7, 3), 14);
    EXPECT_EQ(MeanPositionScale(7, 4), 14);
    EXPECT_EQ(MeanPositionScale(67, 25), 871);
    EXPECT_EQ(MeanPositionScale(7, -3), 0);
    EXPECT_FALSE(MeanPositionScale(7, 0).has_value());
    // Tri(n) itself would overflow here; the scale does not.
    EXPECT_EQ(MeanPositionScale(1, 100000), 50000);
}

TEST(AcceptanceRulesTest, Helpers) {
    EXPECT_EQ(SensitivityScore(Record(50, 3, 50, 0, 0, 1, 11)), 3 * 1 + 11);
    EXPECT_EQ(SensitivityScore(Record(50, 1, 50, 0, 0, 1, 0)), 0);

    // M3 + L - qe: 2 + 50 - 47 = 5.
    EXPECT_TRUE(TailCondition(4, Record(50, 1, 47, 2, 2)));
    EXPECT_FALSE(TailCondition(5, Record(50, 1, 47, 2, 2)));

    // n beyond qe: Tri(20) + m + 35 + ... + 40; m = M - M3 = 2, added unweighted.
    EXPECT_EQ(FivePrimeScore(Record(50, 20, 34, 3, 1), 40), 210 + 2 + 225);
    // n inside the alignment: Tri(20) + m.
    EXPECT_EQ(FivePrimeScore(Record(50, 20, 34, 3, 1), 30), 212);
    // n before the alignment's start: Tri(n) only.
    EXPECT_EQ(FivePrimeScore(Record(50, 20, 34, 3, 1), 15), 120);
    EXPECT_EQ(FivePrimeScore(Record(50, 20, 34, 3, 1), 20), 210);
    EXPECT_EQ(FivePrimeScore(Record(50, 0, 34), 10), 0);  // Tri of 0 is 0

    // t = 35: an alignment ending before it never matches too much in the 3' region.
    EXPECT_FALSE(ThreePrimeCondition(Record(50, 1, 34), 33, 0));
    // k = 45 - 35 - 2 = 8.
    EXPECT_TRUE(ThreePrimeCondition(Record(50, 1, 45, 2, 2), 33, 8));
    EXPECT_FALSE(ThreePrimeCondition(Record(50, 1, 45, 2, 2), 33, 9));
    // Starting beyond t, k counts from qs: 45 - 40 - 0 = 5.
    EXPECT_TRUE(ThreePrimeCondition(Record(50, 40, 45), 33, 5));
    EXPECT_FALSE(ThreePrimeCondition(Record(50, 40, 45), 33, 6));

    // u = (30 * 50) / 100 = 15.
    EXPECT_FALSE(ContigCondition(Record(50, 10, 25, 0, 0, 15), 30));
    EXPECT_TRUE(ContigCondition(Record(50, 10, 25, 0, 0, 16), 30));
    EXPECT_TRUE(ContigCondition(Record(50, 10, 26), 30));

    EXPECT_EQ(RegionBoundary(50, 33), 35);
    EXPECT_EQ(RegionBoundary(20, 33), 15);
    EXPECT_EQ(RegionBoundary(50, 100), 1);
}

TEST(AcceptanceRulesTest, HugeNumbersWrapInsteadOfFailing) {
    // Settings and coordinates a user can type must not make the rules misbehave; they give
    // 32-bit results. Here qs * (qs / 2) wraps to a negative score.
    HitRecord record = Record(283821, 79116, 79153, 2, 0, 14, 34);
    EXPECT_EQ(SensitivityScore(record), -1165296534);
    RunSettings settings = DefaultSettings();
    settings.TotalMismatches = INT32_MAX;
    RuleTrace trace;
    SensitivityRule(settings, Record(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX), &trace);
    SpecificityRule(settings, Record(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN), &trace);
    EXPECT_EQ(trace.span, -1);  // INT32_MAX - INT32_MIN wraps
    // The positions after the alignment's end are summed from qe + 1 = -2147483647 on.
    SpecificityRule(DefaultSettings(), Record(50, 1, INT32_MIN), &trace);
    // Tri(1) + 595 + (-2147483647 + ... + -1), the last wrapped to 2^30.
    EXPECT_EQ(trace.score, 1 + 595 + 1073741824);
}

}  // namespace
