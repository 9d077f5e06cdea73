#pragma once

// What a run's report shows in numbers, worked out from the run's records alone: probes by
// outcome and by status, the genes left without an accepted probe, and where along the probe
// the alignments that rejected probes lie.

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/table/ProbeRecord.h"

namespace pembrask::report {

// The colour family a status is drawn in.
enum class StatusKind { Passed, Sensitivity, Specificity, Failed, NotTested, Skipped };

struct StatusCount {
    std::string status;  // as the tree shows it ("Failed Specificity: Score"), or a group
    StatusKind kind;
    int32_t count = 0;
};

// A gene of the table none of whose probes was accepted.
struct GeneWithoutPass {
    std::string gene;
    int32_t probes = 0;      // its probes in the table (skipped lines not counted)
    int32_t notTested = 0;   // of them never judged: the gene was not checked to its end
    std::string lastStatus;  // the status of its last judged probe, in table order
};

// The alignments that rejected probes, by the rule that rejected them. Index i stands for
// probe position i + 1, or for an alignment of i + 1 positions.
struct RejectionFigures {
    int32_t positions = 0;  // the longest probe judged: the length of every vector below
    std::vector<int32_t> sensitivityCover;  // rejecting first alignments over each position
    std::vector<int32_t> specificityCover;  // rejecting later alignments over each position
    std::vector<int32_t> sensitivityLengths;
    std::vector<int32_t> specificityLengths;
    int32_t withSpan = 0;     // rejected probes whose alignment's span the record holds
    int32_t withoutSpan = 0;  // rejected probes whose record does not (resumed, older runs)
    // Probes the specificity rule rejected on an alignment whose span is known, and of them
    // those whose alignment covers fewer than kShortAlignment bases.
    int32_t specificityWithSpan = 0;
    int32_t specificityShort = 0;
};

// Alignments shorter than this are what strict rule settings reject most: chance matches of a
// dozen bases that a hybridisation would hardly hold.
constexpr int32_t kShortAlignment = 15;

struct RunFigures {
    int32_t probesPassed = 0;
    int32_t probesFailed = 0;
    int32_t probesNotTested = 0;
    int32_t linesSkipped = 0;
    int32_t genes = 0;  // genes with at least one probe to check
    int32_t genesWithPass = 0;
    int32_t ownTargetOtherGene = 0;  // judged probes whose own target is another gene
    int32_t ownTargetUntold = 0;     // judged probes for which that cannot be told
    int32_t antisense = 0;           // probes that bind the opposite strand of their gene
    // Every verdict's status, zero or not, in a fixed order, then the groups that occur:
    // failed with nothing judged, not tested, skipped.
    std::vector<StatusCount> statuses;
    std::vector<GeneWithoutPass> genesWithoutPass;  // in the order the table names them
    RejectionFigures rejections;
};

RunFigures FiguresOf(const std::vector<ProbeRecord>& records);

// The status a probe is counted under: its status text without the counts of one probe
// ("Failed: masked as low-complexity"), or the group it falls in when it has none ("Not
// tested", "Skipped", "Failed: no alignment judged").
std::string StatusGroup(const ProbeRecord& record);

// The finding behind ShortAlignmentHint, in one sentence; empty when it does not hold.
std::string ShortAlignmentFinding(const RunFigures& figures);

// One line for the end of a run when most of the specificity rule's rejections came from
// alignments under kShortAlignment bases, pointing at the tuning curves and the sweep; empty
// otherwise.
std::string ShortAlignmentHint(const RunFigures& figures);

}  // namespace pembrask::report
