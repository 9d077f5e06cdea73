/*
 * Builds one tuning curve per tuned setting by replaying, for each of its values, the pass-or-fail
 * answer every probe's recorded tuning table gives, tallied gene by gene through TallyGene just as
 * a sweep tallies them.
 */
#include "pipeline/run/TuningCurves.h"

#include <algorithm>

#include "pipeline/judging/TuningPasses.h"

namespace pembrask {

std::vector<TuningCurve> TuningCurvesOf(const std::vector<Gene>& genes, const RunSettings& settings) {
    std::vector<TuningCurve> curves;
    for (size_t s = 0; s < kTunedSettings; ++s) {
        const SettingInfo& info = *TunedSettings()[s];
        TuningCurve curve;
        curve.setting = &info;
        curve.value = settings.*info.integer;
        // Value is used directly as the index into a probe's passes row, so the range stops at
        // kTunedValues - 1 even when the setting allows more.
        const int32_t high = std::min<int32_t>(info.maximum, kTunedValues - 1);
        for (int32_t value = info.minimum; value <= high; ++value) {
            SweepPoint point;
            point.value = value;
            for (const Gene& gene : genes) {
                const std::vector<ProbeRecord*>& probes = gene.probes;
                TallyGene(
                    probes.size(),
                    [&](size_t i) -> std::optional<bool> {
                        const ProbeRecord& record = *probes[i];
                        // A probe with no tuning data counts as one without a report: TallyGene
                        // stops its gene there and counts it unchecked.
                        if (!record.tuning) return std::nullopt;
                        return record.tuning->passes[s][static_cast<size_t>(value)];
                    },
                    settings.FindAllProbes, point);
            }
            curve.points.push_back(point);
        }
        curves.push_back(std::move(curve));
    }
    return curves;
}

}  // namespace pembrask
