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
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/judging/AcceptanceRules.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/Verdict.h"
#include "settings/RunSettings.h"

namespace pembrask {

enum class ScanResult {
    Passed,     // at least one alignment was judged and every judged one was accepted
    Failed,     // an alignment was rejected, or none was judged
    Unreadable  // a query coordinate was not a decimal integer; the probe counts as failed
};

struct JudgedAlignment {
    HitRecord record;
    bool sensitivityRule = true;  // false: the specificity rule judged it
    RuleTrace trace;
};

struct ScanOutcome {
    ScanResult result = ScanResult::Failed;
    // The probe's verdict: Passed; the rejecting rule's verdict and reason; Failed for an
    // unreadable report; None when no alignment was judged.
    Verdict verdict = Verdict::None;
    Reason reason = Reason::None;
    std::string hitSummary;               // the first hit's name
    std::string firstHitTitle;            // the first hit's definition line, without ">"
    // Whether the first hit is the probe's own gene; told by JudgeProbe (TargetGene.h), which
    // knows the probe's gene.
    FirstHitGene firstHitGene = FirstHitGene::CannotTell;
    std::vector<JudgedAlignment> judged;  // filled only when trace is true
    std::string unreadableReason;         // what could not be read, for the user
    // Where the alignment that rejected the probe lies on it: the first and last probe
    // positions of its first query line (qs and qe); 0 when no alignment rejected it. Kept
    // with or without trace, so that a run can tell where its probes fail.
    int32_t rejectedQueryStart = 0;
    int32_t rejectedQueryEnd = 0;
};

// Scans reportText for a probe of probeLength characters. With trace, every judged alignment
// is kept in the outcome with the rule's intermediate numbers.
ScanOutcome ScanReport(std::string_view reportText, int32_t probeLength,
                       const RunSettings& settings, bool trace = false);

// The database name that decides how hit names are cut: the part of the "BLAST Data Lib"
// path after its last "/".
std::string DatabaseName(const std::string& blastDataLib);

}  // namespace pembrask
