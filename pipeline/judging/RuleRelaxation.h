#pragma once

// What would have let a rejected alignment pass: the setting behind the test that rejected it,
// and the value nearest to its own at which the rule accepts the alignment, every other
// setting unchanged.
//
// Each test moves one way with its setting while the rule's arithmetic does not wrap: raising
// "Total Mismatches" raises the score limit b, "Probe Pos Mismatches" the tail allowance d,
// "3' End Matches" g, "5' End Matches" the span limit while it lowers the 5' score limit, and
// "Longest Contig Match" u. So the values that accept form one run upward from the smallest,
// found by bisection over the values from the setting's own to the largest at which no
// product of the rule can wrap. Lowering a setting never accepts what its value rejects.

#include <cstdint>
#include <optional>
#include <string>

#include "pipeline/judging/AcceptanceRules.h"
#include "settings/RunSettings.h"

namespace pembrask {

struct Relaxation {
    const SettingInfo* setting = nullptr;  // the setting behind the test that fired
    std::optional<int32_t> value;          // the smallest value that accepts; none when none does
};

// For an alignment the rule rejects: the setting behind the test that fired and its smallest
// accepting value. Empty when the rule accepts the alignment.
std::optional<Relaxation> RelaxationFor(const RunSettings& settings, const HitRecord& record,
                                        bool sensitivityRule);

// "accepted with 3' End Matches at 62 or more", or "no value of 3' End Matches (from 53 to
// 42949672) would accept it".
std::string RelaxationText(const Relaxation& relaxation, const RunSettings& settings,
                           const HitRecord& record);

// The largest value of a rule setting at which no product of the rules can wrap for a probe of
// that length.
int32_t LargestSafeValue(int32_t probeLength);

struct MeasuredReport;

// The smallest value of one rule setting, above the value it has, at which the rules accept
// every alignment of the measured report (ReportScanner.h), the other settings unchanged; none
// when no value the setting can take does. The alignments' tests all move one way with the
// setting, so the values that accept form one run upward.
std::optional<int32_t> ProbeRelaxation(const MeasuredReport& measured, int32_t probeLength,
                                       const RunSettings& settings, const SettingInfo& setting);

// The setting behind the test that rejected an alignment.
const SettingInfo& SettingBehind(bool sensitivityRule, Reason reason);

}  // namespace pembrask
