#pragma once

// At which values of each rule setting a probe passes, the other settings as they are: what
// the report's tuning curves are drawn from. Worked out once per probe from its measured
// report (ReportScanner.h), so that nothing is searched or read again.

#include <array>
#include <bitset>
#include <cstdint>

#include "pipeline/judging/ReportScanner.h"
#include "settings/RunSettings.h"

namespace pembrask {

// The seven settings of the two rules, as the parameters dialog shows them: the specificity
// page's four, then the sensitivity page's three.
constexpr size_t kTunedSettings = 7;
const std::array<const SettingInfo*, kTunedSettings>& TunedSettings();

// Every rule setting takes values from 0 to at most 100.
constexpr size_t kTunedValues = 101;

struct TuningPasses {
    // For each tuned setting, bit v: the probe passes with the setting at v.
    std::array<std::bitset<kTunedValues>, kTunedSettings> passes;
};

// For a probe whose report was measured with these settings. failsAnyway: the probe fails
// whatever the rules say (its own target is another gene, with "First Hit Must Be The Gene"
// on), so it passes at no value.
TuningPasses TuningPassesOf(const MeasuredReport& measured, int32_t probeLength,
                            const RunSettings& settings, bool failsAnyway);

}  // namespace pembrask
