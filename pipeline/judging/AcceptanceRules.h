#pragma once

// The two rules that judge a probe alignment by alignment.
//
// The sensitivity rule judges the first alignment of a report: the probe must bind its own
// target well, so too many mismatches (weighted by position) or too many toward the 3' end
// reject it. Its settings are the "Efficiency" group, which the window and the explanations
// call the efficiency rule. The specificity rule judges every later alignment: the probe must
// bind nowhere else too well, so too good a 5' region, too many 3' matches, too long a span or
// too long a run of matches reject it. Each returns its decision on the one alignment.
//
// All numbers are signed 32-bit and wrap on overflow; division truncates toward zero, and a
// percentage is applied as (value * percentage) / 100, multiplying first.

#include <cstdint>
#include <optional>
#include <string>

#include "pipeline/judging/Verdict.h"
#include "settings/RunSettings.h"

namespace pembrask {

constexpr size_t kHitNameCapacity = 40;

// The measurements of one alignment of a report.
struct HitRecord {
    std::string hitName;                  // at most kHitNameCapacity characters; no rule reads it
    int32_t probeLength = 0;              // L
    int32_t queryStart = 0;               // qs: first probe position of the alignment
    int32_t queryEnd = 0;                 // qe: last probe position on its first query line
    int32_t mismatchPositionSum = 0;      // S: sum of the column indices of mismatches
    int32_t longestMatchRun = 0;          // R: longest run a mismatch ended, at least 1
    int32_t mismatchCount = 0;            // M
    int32_t threePrimeMismatchCount = 0;  // M3: mismatches at positions beyond t
};

// A rule's decision on one alignment: accepted, or rejected with the verdict that the probe
// then carries (FailedSensitivity or FailedSpecificity) and the test that fired.
struct RuleDecision {
    Verdict verdict = Verdict::None;  // None when accepted
    Reason reason = Reason::None;     // None when accepted
    bool Accepted() const { return reason == Reason::None; }
};

// What a rule computed, so that a user can see why an alignment was accepted or rejected.
// The letters are those the rules' arithmetic shows (ExplainDetail); the score limit is
// empty when the 5' length is 0: the scale is then undefined and the rule rejects by score.
struct RuleTrace {
    bool sensitivityRule = true;
    int32_t fivePrimeLength = 0;        // a: the 5' region's length
    std::optional<int32_t> scoreLimit;  // b: the score the alignment may reach; none when a is 0
    int32_t score = 0;                  // c: the alignment's score
    // Sensitivity rule only.
    int32_t threePrimeMismatchLimit = 0;  // d: the 3' mismatches allowed
    bool tailCondition = false;
    // Specificity rule only.
    int32_t threePrimeMatchLimit = 0;  // g: the 3' matches allowed
    bool threePrimeCondition = false;
    int32_t span = 0;       // qe - qs
    int32_t spanLimit = 0;  // (2 * "5' End Matches" * L) / 100
    int32_t longestMatchLimit = 0;  // u: ("Longest Contig Match" * L) / 100
    // Both.
    bool accepted = false;
    Reason reason = Reason::None;
};

// The region boundary t = L - (L * P) / 100 + 1: probe positions beyond t form the 3' region.
int32_t RegionBoundary(int32_t probeLength, int32_t probePos);

// x * (Tri(n) / n), where Tri(n) = 1 + ... + n; that is x * ((n + 1) / 2) for n >= 1 and 0 for
// n < 0. Empty for n = 0, where the scale has no value.
std::optional<int32_t> MeanPositionScale(int32_t x, int32_t n);

// qs * (qs / 2) + S: mismatches weighted by position, the positions before the alignment
// counting as mismatches too.
int32_t SensitivityScore(const HitRecord& record);

// d < M3 + L - qe: the 3' mismatches plus the positions after the alignment's end exceed d.
bool TailCondition(int32_t d, const HitRecord& record);

// The weighted count of the positions 1..n of the 5' region that do not match: positions
// before the alignment and after its end with their position numbers, mismatches inside it
// (outside the 3' region) as a plain count.
int32_t FivePrimeScore(const HitRecord& record, int32_t n);

// Whether the alignment matches at least g positions of the 3' region (beyond
// t = RegionBoundary(L, probePos)).
bool ThreePrimeCondition(const HitRecord& record, int32_t probePos, int32_t g);

// With u = (pc * L) / 100: u < R or u < qe - qs.
bool ContigCondition(const HitRecord& record, int32_t pc);

// Judges the first alignment of a report: rejected as FailedSensitivity by Score or
// Condition. Fills trace when given.
RuleDecision SensitivityRule(const RunSettings& settings, const HitRecord& record,
                             RuleTrace* trace = nullptr);

// Judges every later alignment: rejected as FailedSpecificity by Condition, Score or Length.
// Fills trace when given.
RuleDecision SpecificityRule(const RunSettings& settings, const HitRecord& record,
                             RuleTrace* trace = nullptr);

}  // namespace pembrask
