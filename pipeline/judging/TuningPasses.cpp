#include "pipeline/judging/TuningPasses.h"

#include <algorithm>
#include <stdexcept>

namespace pembrask {

namespace {

// "Probe Pos" moves the region boundary both ways: every value is tried. The other settings
// only widen what the rules accept as they rise (RuleRelaxation.h), so the values at which
// the probe passes run from one value to the top, found by bisection.
bool Monotone(const SettingInfo& info) {
    return info.integer != &RunSettings::SpecProbePos && info.integer != &RunSettings::SensitivityProbePos;
}

}  // namespace

const std::array<const SettingInfo*, kTunedSettings>& TunedSettings() {
    static const std::array<const SettingInfo*, kTunedSettings> settings = [] {
        const std::vector<const SettingInfo*> rows = TunableSettings();
        if (rows.size() != kTunedSettings) throw std::logic_error("the tuned settings changed");
        std::array<const SettingInfo*, kTunedSettings> fixed{};
        std::copy(rows.begin(), rows.end(), fixed.begin());
        return fixed;
    }();
    return settings;
}

TuningPasses TuningPassesOf(const MeasuredReport& measured, int32_t /*probeLength*/,
                            const RunSettings& settings, bool failsAnyway) {
    TuningPasses tuning;
    if (failsAnyway || measured.unreadable || measured.alignments.empty()) return tuning;
    RunSettings trial = settings;
    for (size_t s = 0; s < kTunedSettings; ++s) {
        const SettingInfo& info = *TunedSettings()[s];
        int32_t RunSettings::*field = info.integer;
        const auto passesAt = [&](int32_t value) {
            trial.*field = value;
            return RulesAcceptAll(measured, trial);
        };
        std::bitset<kTunedValues>& bits = tuning.passes[s];
        const int32_t low = info.minimum;
        const int32_t high = std::min<int32_t>(info.maximum, kTunedValues - 1);
        if (!Monotone(info)) {
            for (int32_t value = low; value <= high; ++value) bits[value] = passesAt(value);
        } else if (passesAt(high)) {
            // The smallest passing value: rejected below it, accepted from it on.
            int32_t from = low;
            if (!passesAt(low)) {
                int32_t rejected = low;
                int32_t accepted = high;
                while (accepted - rejected > 1) {
                    const int32_t middle = rejected + (accepted - rejected) / 2;
                    (passesAt(middle) ? accepted : rejected) = middle;
                }
                from = accepted;
            }
            for (int32_t value = from; value <= high; ++value) bits[value] = true;
        }
        trial.*field = settings.*field;
    }
    return tuning;
}

}  // namespace pembrask
