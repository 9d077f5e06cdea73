#include "pipeline/judging/ProbeJudge.h"

#include "pipeline/judging/FirstHitGene.h"

namespace pembrask {

void ApplyFirstHitTest(ScanOutcome& outcome, std::string_view gene, const RunSettings& settings,
                       bool titlesNameGenes) {
    outcome.firstHitGene = CompareFirstHit(outcome.firstHitTitle, gene, titlesNameGenes);
    if (!settings.FirstHitMustBeGene || outcome.firstHitGene != FirstHitGene::No ||
        outcome.result == ScanResult::Unreadable) {
        return;
    }
    outcome.result = ScanResult::Failed;
    outcome.verdict = Verdict::FailedSensitivity;
    outcome.reason = Reason::Target;
    // No alignment was rejected by a rule.
    outcome.rejectedQueryStart = 0;
    outcome.rejectedQueryEnd = 0;
}

ScanOutcome JudgeProbe(std::string_view report, ProbeToJudge probe, const RunSettings& settings,
                       bool titlesNameGenes, bool trace) {
    ScanOutcome outcome = ScanReport(report, probe.length, settings, trace);
    ApplyFirstHitTest(outcome, probe.gene, settings, titlesNameGenes);
    return outcome;
}

}  // namespace pembrask
