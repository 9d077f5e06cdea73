/*
 * Turns a run's probe records into the numbers its report shows. FiguresOf makes two passes over
 * the records. The first counts outcomes and tallies every record under the status StatusGroup
 * gives it: eight verdict statuses are seeded at zero, and other groups are appended as they are
 * met. It also tallies genes in the order the table first names them and finds the longest
 * rejected probe. The second pass runs once the rejection vectors are sized to that length, and
 * lets CountSpan add each rejecting alignment's positions and length. ShortAlignmentFinding and
 * ShortAlignmentHint only read the finished figures.
 */
#include "report/RunFigures.h"

#include <algorithm>
#include <unordered_map>

namespace pembrask::report {

namespace {

// Group names for records that carry no status text of their own, or an empty one.
constexpr const char* kNotTested = "Not tested";
constexpr const char* kSkipped = "Skipped";
constexpr const char* kNothingJudged = "Failed: no alignment judged";

// The colour family of a group added after the fixed statuses: a failed record takes its rule's
// family from the verdict, and any other failed record falls to plain Failed.
StatusKind KindOf(const ProbeRecord& record) {
    switch (record.outcome) {
        case ProbeOutcome::NotTested:
            return StatusKind::NotTested;
        case ProbeOutcome::Skipped:
            return StatusKind::Skipped;
        case ProbeOutcome::Passed:
            return StatusKind::Passed;
        case ProbeOutcome::Failed:
            break;
    }
    if (record.verdict == Verdict::FailedSensitivity) return StatusKind::Sensitivity;
    if (record.verdict == Verdict::FailedSpecificity) return StatusKind::Specificity;
    return StatusKind::Failed;
}

// Adds one rejected probe's alignment to the cover and length counts of the rule that rejected it.
// Expects the vectors to be already sized to figures.positions.
void CountSpan(const ProbeRecord& record, RejectionFigures& figures) {
    int32_t start = record.rejectedQueryStart;
    int32_t end = record.rejectedQueryEnd;
    // The own target on another gene fails a probe without a rule rejecting an alignment.
    if (record.reason == Reason::Target) return;
    // A coordinate of zero or below means the record holds no span, so the probe counts only in
    // withoutSpan.
    if (start <= 0 || end <= 0) {
        ++figures.withoutSpan;
        return;
    }
    // A span written end first, such as 30..12, is counted as 12..30.
    if (end < start) std::swap(start, end);
    ++figures.withSpan;
    const bool sensitivity = record.verdict == Verdict::FailedSensitivity;
    std::vector<int32_t>& cover = sensitivity ? figures.sensitivityCover : figures.specificityCover;
    std::vector<int32_t>& lengths =
        sensitivity ? figures.sensitivityLengths : figures.specificityLengths;
    // A report's coordinates past the probe's end are drawn at its last position.
    const int32_t last = std::min(end, figures.positions);
    // With 50 positions, a span of 45..60 counts positions 45 to 50. A span of 55..60 has its
    // start clamped to 50, so it still counts one position.
    for (int32_t position = std::min(start, last); position <= last; ++position) {
        ++cover[position - 1];
    }
    // A length beyond the longest probe lands in the last slot. For example, 45..60 adds to slot
    // 15 (16 bases), and 1..80 on 50 positions adds to slot 49.
    ++lengths[std::min(end - start + 1, figures.positions) - 1];
    if (!sensitivity) {
        ++figures.specificityWithSpan;
        // A span of 10..23 is 14 bases, which is under kShortAlignment (15), so it counts as
        // short.
        if (end - start + 1 < kShortAlignment) ++figures.specificityShort;
    }
}

}  // namespace

// Passed and failed records are grouped by their own status text; not tested and skipped records
// are grouped by outcome alone.
std::string StatusGroup(const ProbeRecord& record) {
    switch (record.outcome) {
        case ProbeOutcome::NotTested:
            return kNotTested;
        case ProbeOutcome::Skipped:
            return kSkipped;
        case ProbeOutcome::Passed:
        case ProbeOutcome::Failed:
            break;
    }
    std::string status = record.Status();
    if (status.empty()) return kNothingJudged;
    // "Failed: masked as low-complexity (45 of 50 bases)" and the like: one group for all.
    if (record.verdict == Verdict::None && status.back() == ')') {
        const size_t open = status.rfind(" (");
        if (open != std::string::npos) status.resize(open);
    }
    return status;
}

std::string ShortAlignmentFinding(const RunFigures& figures) {
    const RejectionFigures& r = figures.rejections;
    // The finding needs strictly more than half. With 8 short of 15 it holds (16 > 15); with 7 of
    // 14 it does not (14 <= 14), and an empty string comes back.
    if (r.specificityWithSpan == 0 || 2 * r.specificityShort <= r.specificityWithSpan) return "";
    return "Most rejections by the specificity rule (" + std::to_string(r.specificityShort) +
           " of " + std::to_string(r.specificityWithSpan) + ") came from alignments under " +
           std::to_string(kShortAlignment) + " bases.";
}

std::string ShortAlignmentHint(const RunFigures& figures) {
    const std::string finding = ShortAlignmentFinding(figures);
    // The hint is empty exactly when the finding is, so a caller can print it unchecked.
    if (finding.empty()) return "";
    return finding + " The report's tuning curves show what each rule setting would pass, and "
                     "'pembrask-cli rejudge --sweep' tries a setting's values on the reports a "
                     "run kept.";
}

RunFigures FiguresOf(const std::vector<ProbeRecord>& records) {
    RunFigures figures;
    // Seeds every verdict's status at zero in this order, so the report lists all of them even
    // when no probe has them. A record whose group matches one of these texts adds to that entry.
    for (const auto& [verdict, reason] : {std::pair{Verdict::Passed, Reason::None},
                                          {Verdict::FailedSensitivity, Reason::Condition},
                                          {Verdict::FailedSensitivity, Reason::Score},
                                          {Verdict::FailedSensitivity, Reason::Target},
                                          {Verdict::FailedSpecificity, Reason::Condition},
                                          {Verdict::FailedSpecificity, Reason::Score},
                                          {Verdict::FailedSpecificity, Reason::Length},
                                          {Verdict::Failed, Reason::None}}) {
        const StatusKind kind = verdict == Verdict::Passed              ? StatusKind::Passed
                                : verdict == Verdict::FailedSensitivity ? StatusKind::Sensitivity
                                : verdict == Verdict::FailedSpecificity ? StatusKind::Specificity
                                                                        : StatusKind::Failed;
        figures.statuses.push_back({StatusText(verdict, reason), kind, 0});
    }
    // Entries from here on are groups met in the records; only these are reordered below.
    const size_t fixedStatuses = figures.statuses.size();

    // order is the gene's place among first appearances; entry keeps what the report lists for a
    // gene left without a pass.
    struct GeneTally {
        size_t order;
        bool passed = false;
        GeneWithoutPass entry;
    };
    std::unordered_map<std::string, GeneTally> genes;

    for (const ProbeRecord& record : records) {
        const std::string group = StatusGroup(record);
        // A linear search keyed on the group text, so each distinct text gets exactly one entry.
        auto status = std::find_if(figures.statuses.begin(), figures.statuses.end(),
                                   [&](const StatusCount& s) { return s.status == group; });
        if (status == figures.statuses.end()) {
            figures.statuses.push_back({group, KindOf(record), 0});
            status = figures.statuses.end() - 1;
        }
        ++status->count;

        // Skipped lines count under their status but add to no gene, probe total or rejection
        // figure.
        if (record.outcome == ProbeOutcome::Skipped) {
            ++figures.linesSkipped;
            continue;
        }
        if (record.outcome == ProbeOutcome::Passed || record.outcome == ProbeOutcome::Failed) {
            figures.ownTargetOtherGene += record.firstHitGene == FirstHitGene::No ? 1 : 0;
            figures.ownTargetUntold += record.firstHitGene == FirstHitGene::CannotTell ? 1 : 0;
            figures.antisense += record.antisense ? 1 : 0;
        }
        // genes.size() is read before the insertion, so genes get orders 0, 1, 2… as first met. A
        // repeated gene keeps its first order.
        auto [gene, added] = genes.try_emplace(record.gene, GeneTally{genes.size(), false, {}});
        if (added) gene->second.entry.gene = record.gene;
        GeneTally& tally = gene->second;
        ++tally.entry.probes;
        switch (record.outcome) {
            case ProbeOutcome::Passed:
                ++figures.probesPassed;
                tally.passed = true;
                break;
            case ProbeOutcome::Failed:
                ++figures.probesFailed;
                // Each failed probe overwrites this, so the last failed probe in table order wins.
                tally.entry.lastStatus = group;
                break;
            case ProbeOutcome::NotTested:
                ++figures.probesNotTested;
                ++tally.entry.notTested;
                break;
            case ProbeOutcome::Skipped:
                break;
        }
        if (record.outcome == ProbeOutcome::Failed &&
            (record.verdict == Verdict::FailedSensitivity ||
             record.verdict == Verdict::FailedSpecificity)) {
            // The longest sequence among rule-rejected probes sets the length of every rejection
            // vector.
            figures.rejections.positions = std::max(figures.rejections.positions,
                                                    static_cast<int32_t>(record.sequence.size()));
        }
    }
    // The groups that occur after the verdicts, in a fixed order too.
    auto rank = [](StatusKind kind) {
        return kind == StatusKind::Skipped ? 2 : kind == StatusKind::NotTested ? 1 : 0;
    };
    // Sorting is stable by rank, so the result is other groups first, then not tested, then
    // skipped. Within a rank, the order of first appearance is kept.
    std::stable_sort(figures.statuses.begin() + static_cast<std::ptrdiff_t>(fixedStatuses),
                     figures.statuses.end(), [&](const StatusCount& a, const StatusCount& b) {
                         return rank(a.kind) < rank(b.kind);
                     });

    figures.genes = static_cast<int32_t>(genes.size());
    std::vector<GeneTally*> withoutPass;
    for (auto& [name, tally] : genes) {
        if (tally.passed) {
            ++figures.genesWithPass;
        } else {
            withoutPass.push_back(&tally);
        }
    }
    // The map's iteration order is arbitrary; sorting by order restores table order.
    std::sort(withoutPass.begin(), withoutPass.end(),
              [](const GeneTally* a, const GeneTally* b) { return a->order < b->order; });
    for (GeneTally* tally : withoutPass) figures.genesWithoutPass.push_back(tally->entry);

    RejectionFigures& rejections = figures.rejections;
    for (std::vector<int32_t>* counts :
         {&rejections.sensitivityCover, &rejections.specificityCover,
          &rejections.sensitivityLengths, &rejections.specificityLengths}) {
        // The vectors can only be sized once the first pass knows the longest rejected probe,
        // which is why spans are counted in a second pass.
        counts->assign(static_cast<size_t>(rejections.positions), 0);
    }
    for (const ProbeRecord& record : records) {
        if (record.outcome == ProbeOutcome::Failed &&
            (record.verdict == Verdict::FailedSensitivity ||
             record.verdict == Verdict::FailedSpecificity)) {
            CountSpan(record, rejections);
        }
    }
    return figures;
}

}  // namespace pembrask::report
