#pragma once

// The report's tuning curves: for each rule setting, the probes and genes a run would pass at
// each of its values, the other settings as they were, worked out from what each probe's
// report told when the run judged it (TuningPasses.h). The genes go through their probes as
// `rejudge --sweep` takes them, so each point is what the sweep gives on the run's reports.

#include <cstdint>
#include <vector>

#include "pipeline/run/SettingSweep.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeRecord.h"
#include "settings/RunSettings.h"

namespace pembrask {

struct TuningCurve {
    const SettingInfo* setting = nullptr;
    int32_t value = 0;                // the run's own
    std::vector<SweepPoint> points;   // one per value, from the setting's minimum up
};

// genes: the run's gene table, each gene's probes in the order a run tries them. A probe this
// run did not judge counts as one without a report.
std::vector<TuningCurve> TuningCurvesOf(const std::vector<Gene>& genes, const RunSettings& settings);

}  // namespace pembrask
