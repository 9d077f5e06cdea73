/*
 * Finds the smallest value of one rule setting that would accept a rejected alignment, or every
 * alignment of a measured report, by bisection between the setting's present value and a cap. The
 * cap keeps every product the rules form from wrapping. FieldBehind maps the rejecting test to its
 * setting's field. Accepts and RulesAcceptAll rerun the rules on a copy of the settings in which
 * only that field changes. RelaxationText words the result, working out the same cap again.
 */
#include "pipeline/judging/RuleRelaxation.h"

#include <algorithm>
#include <climits>

#include "pipeline/judging/ReportScanner.h"

namespace pembrask {

namespace {

// The field of the setting behind the test that rejected the alignment.
int32_t RunSettings::*FieldBehind(bool sensitivityRule, Reason reason) {
    // For the sensitivity rule, a Condition rejection points at "Probe Pos Mismatches" and any
    // other reason at "Total Mismatches".
    if (sensitivityRule) {
        return reason == Reason::Condition ? &RunSettings::ProbePosMismatches
                                           : &RunSettings::TotalMismatches;
    }
    switch (reason) {
        case Reason::Condition:
            return &RunSettings::ThreeEndMatches;
        case Reason::Length:
            return &RunSettings::LongestContigMatch;
        default:
            // Both the 5' score and the span limit follow "5' End Matches".
            return &RunSettings::FiveEndMatches;
    }
}

// Writes value into trial before judging, so trial keeps the last value tried; callers pass their
// own copy.
bool Accepts(RunSettings& trial, int32_t RunSettings::*field, int32_t value,
             const HitRecord& record, bool sensitivityRule) {
    trial.*field = value;
    return (sensitivityRule ? SensitivityRule(trial, record) : SpecificityRule(trial, record))
        .Accepted();
}

}  // namespace

const SettingInfo& SettingBehind(bool sensitivityRule, Reason reason) {
    return SettingOf(FieldBehind(sensitivityRule, reason));
}

std::optional<int32_t> ProbeRelaxation(const MeasuredReport& measured, int32_t probeLength,
                                       const RunSettings& settings, const SettingInfo& setting) {
    int32_t RunSettings::*field = setting.integer;
    const int32_t current = settings.*field;
    const int32_t highest = std::min(setting.maximum, LargestSafeValue(probeLength));
    RunSettings trial = settings;
    trial.*field = highest;
    // No answer when the present value already reaches the cap, or when even the cap is rejected;
    // bisecting would then have no accepting end.
    if (current >= highest || !RulesAcceptAll(measured, trial)) return std::nullopt;
    int32_t low = current;
    int32_t high = highest;
    // High always accepts; low starts at the present value untried, so the answer is at least one
    // above it. With low 3 and high 10, the first middle is 6.
    while (high - low > 1) {
        const int32_t middle = low + (high - low) / 2;
        trial.*field = middle;
        (RulesAcceptAll(measured, trial) ? high : low) = middle;
    }
    return high;
}

int32_t LargestSafeValue(int32_t probeLength) {
    // The largest product a rule forms from a setting is 2 * value * L (the span limit); the
    // score limit b = value * ((a + 1) / 2) stays below it.
    const int64_t length = std::max<int64_t>(probeLength, 1);
    // For a 50-base probe this gives INT32_MAX / 100 = 21474836. A length of zero or less counts
    // as 1, giving INT32_MAX / 2.
    return static_cast<int32_t>(std::min<int64_t>(INT32_MAX / (2 * length), INT32_MAX));
}

std::optional<Relaxation> RelaxationFor(const RunSettings& settings, const HitRecord& record,
                                        bool sensitivityRule) {
    const RuleDecision decision = sensitivityRule ? SensitivityRule(settings, record)
                                                  : SpecificityRule(settings, record);
    if (decision.Accepted()) return std::nullopt;
    Relaxation relaxation;
    relaxation.setting = &SettingBehind(sensitivityRule, decision.reason);
    const SettingInfo& info = *relaxation.setting;
    int32_t RunSettings::*field = info.integer;

    const int32_t current = settings.*field;
    const int32_t highest = std::min(info.maximum, LargestSafeValue(record.probeLength));
    RunSettings trial = settings;
    // Returns the setting with no value: no value up to the cap accepts.
    if (current >= highest || !Accepts(trial, field, highest, record, sensitivityRule)) {
        return relaxation;
    }
    // Rejected at low, accepted at high, all along: the boundary between is the answer.
    int32_t low = current;
    int32_t high = highest;
    while (high - low > 1) {
        const int32_t middle = low + (high - low) / 2;
        (Accepts(trial, field, middle, record, sensitivityRule) ? high : low) = middle;
    }
    relaxation.value = high;
    return relaxation;
}

std::string RelaxationText(const Relaxation& relaxation, const RunSettings& settings,
                           const HitRecord& record) {
    const SettingInfo& info = *relaxation.setting;
    const std::string name = info.name;
    if (relaxation.value) {
        return "accepted with " + name + " at " + std::to_string(*relaxation.value) + " or more";
    }
    const int32_t current = settings.*info.integer;
    const int32_t highest = std::min(info.maximum, LargestSafeValue(record.probeLength));
    // The larger of the two is reported, so a present value above the cap is shown as the top
    // tried.
    return "no value of " + name + " would accept it (tried up to " +
           std::to_string(std::max(current, highest)) + ")";
}

}  // namespace pembrask
