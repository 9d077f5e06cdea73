#pragma once

// The two rules that judge a probe alignment by alignment.
//
// The efficiency rule judges the first alignment of a report: the probe must bind its own
// target well, so too many mismatches (weighted by position) or too many toward the 3' end
// reject it. The specificity rule judges every later alignment: the probe must bind nowhere
// else too well, so too good a 5' region, too many 3' matches, too long a span or too long a
// run of matches reject it. Both write their verdict and reason into the probe's NodeMark on
// every call, also when they accept.
//
// All numbers are signed 32-bit and wrap on overflow; division truncates toward zero, and a
// percentage is applied as (value * percentage) / 100, multiplying first.

#include <cstdint>
#include <optional>
#include <string>

#include "pipeline/NodeMark.h"
#include "settings/TypesProj.h"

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

// What a rule computed, so that a user can see why an alignment was accepted or rejected.
// b is empty when a is 0: the scale is then undefined and the rule rejects by score.
struct RuleTrace {
    bool efficiencyRule = true;
    int32_t a = 0;
    std::optional<int32_t> b;
    int32_t c = 0;
    // Efficiency rule only.
    int32_t d = 0;
    bool tailCondition = false;
    // Specificity rule only.
    int32_t g = 0;
    bool threePrimeCondition = false;
    int32_t span = 0;       // qe - qs
    int32_t spanLimit = 0;  // (2 * "5' End Matches" * L) / 100
    int32_t u = 0;          // ("Longest Contig Match" * L) / 100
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
int32_t EfficiencyScore(const HitRecord& record);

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

// Judges the first alignment of a report. Writes verdict FailedSensitivity and a reason
// (Score, Condition, or None when accepted) into mark; fills trace when given.
bool EfficiencyRule(const RunSettings& settings, const HitRecord& record, NodeMark& mark,
                    RuleTrace* trace = nullptr);

// Judges every later alignment. Writes verdict FailedSpecificity and a reason (Condition,
// Score, Length, or None when accepted) into mark; fills trace when given.
bool SpecificityRule(const RunSettings& settings, const HitRecord& record, NodeMark& mark,
                     RuleTrace* trace = nullptr);

}  // namespace pembrask
