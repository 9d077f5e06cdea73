#pragma once

// A probe judged on its report, as a run judges it: the report scanned by the rules, then the
// hit judged as the probe's own target compared with the probe's gene, which fails the probe
// when "First Hit Must Be The Gene" is on and that hit is another gene. Also told here, for
// the user: whether the probe binds the other strand of its gene, and when no alignment was
// judged, how much of it the low-complexity filter masks.

#include <cstdint>
#include <string>
#include <string_view>

#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/ReportScanner.h"
#include "settings/RunSettings.h"

namespace pembrask {

struct ProbeToJudge {
    std::string_view gene;      // as the probe table names it
    int32_t length = 0;         // of its sequence
    std::string_view sequence;  // as the table holds it; empty when unknown (then no masking
                                // is told)
};

// genes: the genes the database's titles name (GeneIndexOfDatabase).
ScanOutcome JudgeProbe(std::string_view report, ProbeToJudge probe, const RunSettings& settings,
                       const GeneIndex& genes, bool trace = false);

// The own-gene test on an outcome already scanned: records the answer and, with the switch on
// and an own target on another gene, fails the probe as "Failed Sensitivity: Target". The
// test comes before the rules: when the alignment judged as the probe's own target is not on
// its gene, the rules' verdict on it says nothing. An unreadable report stays "Failed".
void ApplyOwnGeneTest(ScanOutcome& outcome, std::string_view gene, const RunSettings& settings,
                      const GeneIndex& genes);

// Whether the first alignment of the first hit named as the gene pairs the probe with the
// gene's other strand ("Strand = Plus / Minus"); false when no hit is named so.
bool BindsOtherStrandOfGene(std::string_view report, std::string_view gene);

// The words the results table, `explain`, the window and the report add for a probe that
// binds the other strand of its gene.
constexpr const char* kAntisenseNote = "binds the opposite strand of its gene (antisense?)";

// Why no alignment was judged, for a probe of `length` bases: "no alignment found", "masked
// as low-complexity (45 of 50 bases)", ... Empty when an alignment was judged or the report
// could not be read.
std::string NoAlignmentText(const ScanOutcome& outcome, int32_t length);

// The word size below which an unmasked stretch cannot start a hit: legacy blastn's 11.
constexpr int32_t kSeedWord = 11;

}  // namespace pembrask
