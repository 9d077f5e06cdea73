#pragma once

// One line of the probe table that carries a probe, or was skipped for a reason, and what
// became of it in the run. The run keeps one per such line, in table order, for as long as it
// lives: the gene table points at them, and they stay for the results table.

#include <cstdint>
#include <memory>
#include <string>

#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/Verdict.h"

namespace pembrask {

struct TuningPasses;

enum class ProbeOutcome : uint8_t {
    NotTested,  // never judged: the run was stopped, or the gene was done before
    Passed,
    Failed,
    Skipped,  // never entered the gene table: see skipReason
};

// The outcome as the results table and the report name it: "Passed", "Failed", "Skipped",
// "Not tested".
inline const char* OutcomeText(ProbeOutcome outcome) {
    switch (outcome) {
        case ProbeOutcome::Passed:
            return "Passed";
        case ProbeOutcome::Failed:
            return "Failed";
        case ProbeOutcome::Skipped:
            return "Skipped";
        case ProbeOutcome::NotTested:
            break;
    }
    return "Not tested";
}

struct ProbeRecord {
    int32_t line = 0;  // the table line, counted from 1 at the header, as an editor shows it
    std::string id;    // field 1, the probe's name in the table
    std::string gene;
    std::string sequence;
    std::string skipReason;  // why the line was skipped
    int32_t lineOffset = 0;  // where the line starts in the table
    int32_t lineLength = 0;  // its length without its line end

    // Written once, by the job that judged the probe.
    ProbeOutcome outcome = ProbeOutcome::NotTested;
    Verdict verdict = Verdict::None;  // Passed, or why it failed
    Reason reason = Reason::None;
    std::string hitSummary;  // the name of the report's first hit
    // Whether the hit judged as the probe's own target is its gene.
    FirstHitGene firstHitGene = FirstHitGene::CannotTell;
    // The pass that judged it, "Loop" in the results table: its gene's searches up to and
    // including this probe's, those that brought no report counted too.
    int32_t loop = 0;
    int32_t searchesWithoutReport = 0;  // searches of this probe that brought no report
    std::string unreadable;  // why the report could not be read, when it could not
    // Where the alignment that rejected the probe lies on it, first and last probe position
    // (ScanOutcome::rejectedQueryStart and rejectedQueryEnd); 0 when none did or when the
    // run did not keep it. The run's report draws them.
    int32_t rejectedQueryStart = 0;
    int32_t rejectedQueryEnd = 0;
    // The title of the hit whose alignment decided a failure (the rejecting alignment's, or the
    // own target on another gene); empty when none did.
    std::string rejectedBy;
    // Why no alignment was judged ("no alignment found", NoAlignmentText); empty when one was.
    std::string noAlignment;
    bool antisense = false;  // its best alignment to its gene lies on the gene's other strand
    // At which values of each rule setting it would pass (TuningPasses.h); null when this run
    // did not judge it.
    std::shared_ptr<const TuningPasses> tuning;

    // The status text the results table, the summaries, `explain` and the report show for the
    // probe: "Passed", "Failed Specificity: Score", "Failed: no alignment found".
    std::string Status() const {
        if (outcome == ProbeOutcome::Skipped) return skipReason;
        if (outcome == ProbeOutcome::NotTested) return "";
        if (verdict == Verdict::None && !noAlignment.empty()) return "Failed: " + noAlignment;
        return StatusText(verdict, reason);
    }
};

}  // namespace pembrask
