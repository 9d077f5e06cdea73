/*
 * Completes a scan of a probe's report with what the rules alone do not settle: the own-gene test,
 * the antisense note and the low-complexity measurement. JudgeProbe applies them in that order to
 * one ScanOutcome; the own-gene test can turn a passed outcome into a failed one, and masking is
 * measured only when no alignment left a verdict.
 */
#include "pipeline/judging/ProbeJudge.h"

#include <algorithm>

#include "base/DustMask.h"

namespace pembrask {

namespace {

// The bases the filter masks and whether what it leaves holds no stretch of a seed's length.
void MeasureMasking(std::string_view sequence, ScanOutcome& outcome) {
    const std::vector<DustInterval> masked = DustIntervals(sequence);
    int32_t covered = 0;
    int32_t longestOpen = 0;
    int32_t openFrom = 0;
    for (const DustInterval& interval : masked) {
        // Interval ends are inclusive: an interval 5-44 covers 40 bases.
        covered += interval.last - interval.first + 1;
        // The open stretch before an interval runs from the base after the previous one; for 50
        // bases masked at 5-44 the gaps are 5 and then 50-45=5, both under 11, so the probe is
        // masked out.
        longestOpen = std::max(longestOpen, interval.first - openFrom);
        openFrom = interval.last + 1;
    }
    // The stretch after the last interval; with no intervals it is the whole sequence, and covered
    // 0 keeps maskedOut false.
    longestOpen = std::max(longestOpen, static_cast<int32_t>(sequence.size()) - openFrom);
    outcome.maskedBases = covered;
    outcome.maskedOut = covered > 0 && longestOpen < kSeedWord;
}

}  // namespace

void ApplyOwnGeneTest(ScanOutcome& outcome, std::string_view gene, const RunSettings& settings,
                      const GeneIndex& genes) {
    // The answer is recorded even when the switch is off, for display.
    outcome.firstHitGene = CompareOwnTarget(outcome.ownTargetTitle, gene, genes);
    // Only a No fails the probe; CannotTell never does.
    if (!settings.FirstHitMustBeGene || outcome.firstHitGene != FirstHitGene::No ||
        outcome.result == ScanResult::Unreadable) {
        return;
    }
    outcome.result = ScanResult::Failed;
    outcome.verdict = Verdict::FailedSensitivity;
    outcome.reason = Reason::Target;
    // The hit that decided is the one judged as the own target; no rule rejected it.
    outcome.rejectedByTitle = outcome.ownTargetTitle;
    // No alignment rule decided, so no query range is named.
    outcome.rejectedQueryStart = 0;
    outcome.rejectedQueryEnd = 0;
}

bool BindsOtherStrandOfGene(std::string_view report, std::string_view gene) {
    for (size_t at = report.find("\n>"); at != std::string_view::npos;
         at = report.find("\n>", at + 1)) {
        // The title starts after "\n>"; hits not named as the gene are passed over.
        if (!TitleNamesGene(HitTitleAt(report, at + 2), gene)) continue;
        const size_t strand = report.find(" Strand = ", at);
        const size_t nextHit = report.find("\n>", at + 1);
        // Only the first hit named as the gene is examined: a missing strand line before the next
        // hit answers false at once.
        if (strand == std::string_view::npos || strand > nextHit) return false;
        // Ten is the length of " Strand = ", and fourteen characters hold "Plus / Minus" or "Minus
        // / Plus"; "Plus / Plus" answers false.
        const std::string_view words = report.substr(strand + 10, 14);
        return words.rfind("Plus / Minus", 0) == 0 || words.rfind("Minus / Plus", 0) == 0;
    }
    return false;
}

std::string NoAlignmentText(const ScanOutcome& outcome, int32_t length) {
    // An unreadable report has the verdict "Failed"; every judged alignment leaves one.
    if (outcome.verdict != Verdict::None) return "";
    const std::string masked = std::to_string(outcome.maskedBases) + " of " +
                               std::to_string(length) + " bases";
    // Everything is masked and the report shows no hit at all.
    if (outcome.maskedOut && !outcome.anyHit) return "masked as low-complexity (" + masked + ")";
    std::string text = outcome.anyHit ? "no alignment on the strand the rules judge"
                                      : "no alignment found";
    if (outcome.maskedBases > 0) text += " (" + masked + " masked as low-complexity)";
    return text;
}

ScanOutcome JudgeProbe(std::string_view report, ProbeToJudge probe, const RunSettings& settings,
                       const GeneIndex& genes, bool trace) {
    ScanOutcome outcome = ScanReport(report, probe.length, settings, trace);
    ApplyOwnGeneTest(outcome, probe.gene, settings, genes);
    // Antisense is looked for only where the database's titles name the gene.
    if (genes.Names(probe.gene)) outcome.antisense = BindsOtherStrandOfGene(report, probe.gene);
    if (outcome.verdict == Verdict::None && !probe.sequence.empty()) {
        MeasureMasking(probe.sequence, outcome);
    }
    return outcome;
}

}  // namespace pembrask
