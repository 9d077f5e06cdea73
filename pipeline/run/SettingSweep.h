#pragma once

// One integer setting tried at a range of values on the reports a run kept: for each value,
// the probes and genes a run with it would pass and fail, worked out in memory without an
// output file. Each gene goes through its probes in the order a run tries them, by the gene
// rule of a run (GeneRule.h).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/table/GeneRule.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"
#include "settings/RunSettings.h"

namespace pembrask {

class KeptReports;

// "Specificity/3' End Matches=40..80:5": the setting and the values it takes.
struct SweepRange {
    const SettingInfo* setting = nullptr;
    int32_t from = 0;
    int32_t to = 0;
    int32_t step = 1;
};

// One gene of a sweep: its probes in the order a run tries them, each judged at one setting by
// passes(i), which says passed, failed, or nothing (no report to judge it on). The gene goes
// by the gene rule (GeneRule.h), as in a run, and stays unchecked from a probe without a
// report on, as a run leaves such a gene queued.
template <typename Passes>
void TallyGene(size_t probes, Passes passes, bool findAllProbes, struct SweepPoint& point);

// Parses "KEY=FROM..TO[:STEP]". Returns the problem for the user, empty when it parsed. The
// setting must be an integer one, and every value one a run can use.
std::string ParseSweep(const std::string& text, SweepRange& range);

struct SweepPoint {
    int32_t value = 0;
    int32_t probesJudged = 0;
    int32_t probesPassed = 0;
    int32_t genesPassed = 0;
    int32_t genesFailed = 0;
    int32_t genesUnchecked = 0;  // stopped at a probe without a kept report
};

template <typename Passes>
void TallyGene(size_t probes, Passes passes, bool findAllProbes, SweepPoint& point) {
    GeneState gene{false, static_cast<int32_t>(probes)};
    for (size_t i = 0; !gene.Done(); ++i) {
        const std::optional<bool> verdict = passes(i);
        if (!verdict) break;
        ++point.probesJudged;
        if (*verdict) ++point.probesPassed;
        gene = JudgeGeneProbe(gene, *verdict, {findAllProbes, false}).after;
    }
    if (gene.passed) {
        ++point.genesPassed;
    } else if (gene.Done()) {
        ++point.genesFailed;
    } else {
        ++point.genesUnchecked;
    }
}

class SettingSweep {
public:
    // Prepares the probe table as a run with these settings would and reads every probe's
    // kept report into memory. Throws Error when the table cannot be prepared.
    SettingSweep(const RunSettings& settings, const KeptReports& reports, RunObserver& observer);

    // One point per value of the range, in order. threads: how many judge at once.
    std::vector<SweepPoint> Run(const SweepRange& range, int threads) const;

    // The probes without a kept report, in table order.
    const std::vector<std::pair<const ProbeRecord*, std::string>>& WithoutReport() const {
        return withoutReport_;
    }

    // Of those, the ones that judging again with these settings needs, with why each has
    // none: a gene's probes are judged until its first pass ("Find All Possible Probes" off), so a gene
    // may need a probe its first run never searched. In table order.
    std::vector<std::pair<const ProbeRecord*, std::string>> NeededWithoutReport(
        const RunSettings& settings) const;

private:
    struct Probe {
        const ProbeRecord* record;
        bool hasReport;
        std::string report;
    };
    SweepPoint Judge(const RunSettings& settings) const;

    RunSettings settings_;
    GeneIndex databaseGenes_;
    PreparedRun prepared_;
    GeneTable table_;
    std::vector<std::vector<Probe>> genes_;  // each gene's probes in the order a run tries them
    std::vector<std::pair<const ProbeRecord*, std::string>> withoutReport_;
};

}  // namespace pembrask
