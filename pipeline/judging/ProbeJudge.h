#pragma once

// A probe judged on its report, as a run judges it: the report scanned by the rules, then the
// first hit compared with the probe's gene, which fails the probe when "First Hit Must Be The
// Gene" is on and the first hit is another gene.

#include <cstdint>
#include <string>
#include <string_view>

#include "pipeline/judging/ReportScanner.h"
#include "settings/RunSettings.h"

namespace pembrask {

struct ProbeToJudge {
    std::string_view gene;  // as the probe table names it
    int32_t length = 0;     // of its sequence
};

// titlesNameGenes: whether the database's titles name genes (DatabaseTitlesNameGenes).
ScanOutcome JudgeProbe(std::string_view report, ProbeToJudge probe, const RunSettings& settings,
                       bool titlesNameGenes, bool trace = false);

// The first-hit test on an outcome already scanned: records the answer and, with the switch
// on and a first hit of another gene, fails the probe as "Failed Sensitivity: Target". The
// test comes before the rules: when the first hit is not the probe's gene, its alignment is
// not the probe's own target and the rules' verdict on it says nothing. An unreadable report
// stays "Failed".
void ApplyFirstHitTest(ScanOutcome& outcome, std::string_view gene, const RunSettings& settings,
                       bool titlesNameGenes);

}  // namespace pembrask
