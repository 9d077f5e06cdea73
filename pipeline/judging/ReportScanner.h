#pragma once

// Judging a probe from the text report of a legacy nucleotide search (`blastall -p blastn`).
//
// The report is read once, front to back, one character at a time, by a state machine that
// waits for a hit's definition line (">" at the start of a line), cuts the hit's name out of
// it, checks each alignment's strand line against the strand setting that applies, reads the
// query coordinates from the alignment's first "Query: " line and counts the match line
// beneath it. The first measured alignment goes to the sensitivity rule, every later one to
// the specificity rule; the first rejection ends the scan. Only the first block of a wrapped
// alignment is measured.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/judging/AcceptanceRules.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/Verdict.h"
#include "settings/RunSettings.h"

namespace pembrask {

struct TuningPasses;

enum class ScanResult {
    Passed,     // at least one alignment was judged and every judged one was accepted
    Failed,     // an alignment was rejected, or none was judged
    Unreadable  // a query coordinate was not a decimal integer; the probe counts as failed
};

struct JudgedAlignment {
    HitRecord record;
    bool sensitivityRule = true;  // false: the specificity rule judged it
    RuleTrace trace;
    std::string title;   // the hit's whole title
    std::string strand;  // "Plus / Plus" as the report says it; empty when it says none
};

struct ScanOutcome {
    ScanResult result = ScanResult::Failed;
    // The probe's verdict: Passed; the rejecting rule's verdict and reason; Failed for an
    // unreadable report; None when no alignment was judged.
    Verdict verdict = Verdict::None;
    Reason reason = Reason::None;
    std::string hitSummary;  // the first hit's name
    bool anyHit = false;     // the report names at least one hit
    // The title of the hit whose alignment the sensitivity rule judged as the probe's own
    // target, and of the hit whose alignment rejected the probe; empty when there is none.
    // Whole titles, continuation lines joined, without ">".
    std::string ownTargetTitle;
    std::string rejectedByTitle;
    // Whether the own target is the probe's gene; told by JudgeProbe (ProbeJudge.h), which
    // knows the probe's gene.
    FirstHitGene firstHitGene = FirstHitGene::CannotTell;
    std::vector<JudgedAlignment> judged;  // filled only when trace is true
    std::string unreadableReason;         // what could not be read, for the user
    // Where the alignment that rejected the probe lies on it: the first and last probe
    // positions of its first query line (qs and qe); 0 when no alignment rejected it. Kept
    // with or without trace, so that a run can tell where its probes fail.
    int32_t rejectedQueryStart = 0;
    int32_t rejectedQueryEnd = 0;

    // Told by JudgeProbe, which knows the probe.
    // The probe's best alignment to its own gene lies on the gene's other strand.
    bool antisense = false;
    // When no alignment was judged: the bases of the probe the low-complexity filter masks,
    // and whether it leaves no stretch long enough for a search to start from.
    int32_t maskedBases = 0;
    bool maskedOut = false;
    // At which values of each rule setting the probe would pass; told by a run's job, for
    // the report's tuning curves. Null when not worked out.
    std::shared_ptr<const TuningPasses> tuning;
};

// Scans reportText for a probe of probeLength characters. With trace, every judged alignment
// is kept in the outcome with the rule's intermediate numbers.
ScanOutcome ScanReport(std::string_view reportText, int32_t probeLength,
                       const RunSettings& settings, bool trace = false);

// A report measured once, to be judged at other values of the rule settings without reading
// it again: every alignment a scan would judge, in order, had no rule rejected any. Which
// alignments those are depends on the strands and the database's name only, and an
// alignment's measurements on nothing else but "Probe Pos" (specificity), which places the 3'
// region: its mismatch positions are kept to count the 3' mismatches for any value.
struct MeasuredAlignment {
    HitRecord record;  // threePrimeMismatchCount as the measuring settings place the region
    bool sensitivityRule = true;
    std::vector<int32_t> mismatchPositions;  // probe positions of the mismatch columns
};

struct MeasuredReport {
    std::vector<MeasuredAlignment> alignments;
    bool unreadable = false;  // a query coordinate after the last alignment could not be read
};

MeasuredReport MeasureReport(std::string_view reportText, int32_t probeLength,
                             const RunSettings& settings);

// Whether the rules accept every alignment of the measured report with these settings (the
// strands and database as measured): the probe's verdict by the rules alone is "Passed" then
// and only then.
bool RulesAcceptAll(const MeasuredReport& measured, const RunSettings& settings);

// A hit's whole title, from just after its ">" at `from`: its definition line and the lines
// that continue it, joined by one blank.
std::string HitTitleAt(std::string_view reportText, size_t from);

// The database name that decides how hit names are cut: the part of the "BLAST Data Lib"
// path after its last "/".
std::string DatabaseName(const std::string& blastDataLib);

}  // namespace pembrask
