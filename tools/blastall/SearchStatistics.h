#pragma once

#include <cstdint>
#include <string>

#include "KarlinAltschul.h"

namespace blastall {

// What blastn reports for one query of a nucleotide search besides its alignments: the
// Karlin-Altschul values, the length adjustment and the effective search space, and the bit
// score and e-value of an alignment's raw score. Computed as BLAST+ 2.12 computes them for
// `blastn -task blastn` with 1/-3 scores and gap costs beyond its tables (5/2, the legacy
// ones), where the gapped values are the ungapped ones (blast_stat.c,
// Blast_KarlinBlkNuclGappedCalc) and the length adjustment follows BLAST_CalcEffLengths.
//
// blastn computes the Karlin-Altschul values per strand, from the strand's base counts, and
// an alignment takes those of the strand it was found on. The two strands' values may differ
// in their last bits (the counts are summed in another order), and which strand an alignment
// came from does not show in the output: so a value counts only when both strands give the
// same one as blastn reports it.
struct QueryStatistics {
    KarlinAltschul plus;
    KarlinAltschul minus;
    int64_t lengthAdjustment = 0;
    int64_t effectiveSpace = 0;
};

class SearchStatistics {
public:
    SearchStatistics(int reward, int penalty, int64_t databaseLetters, int64_t databaseSequences)
        : reward_(reward),
          penalty_(penalty),
          databaseLetters_(databaseLetters),
          databaseSequences_(databaseSequences) {}

    // False unless `sequence` is upper-case A, C, G and T only, with N where the filter masked
    // a base, and both strands give the same length adjustment, effective search space and
    // printed Karlin-Altschul values (three digits, as the report's footer shows them). blastn
    // computes the values from the masked query: a masked base counts in its length and not in
    // its composition (blast_stat.c leaves N out of it); with every base masked there are none.
    bool ForQuery(const std::string& sequence, QueryStatistics& out) const;

    // The bit score and e-value of an alignment of this raw score as blastn's JSON report
    // carries them; false when the two strands would give different ones.
    static bool ReportedScores(const QueryStatistics& q, int64_t score, double& bitScore,
                               double& evalue);

    // The values blastn computes for an alignment of this raw score with a strand's values.
    static double BitScore(const KarlinAltschul& k, int64_t score);
    static double Evalue(const KarlinAltschul& k, int64_t effectiveSpace, int64_t score);

    // A bit score or e-value as blastn's JSON report carries it: printed with six significant
    // digits and read back.
    static double AsReported(double value);

private:
    bool ForStrand(const std::array<int64_t, 4>& counts, int64_t length, KarlinAltschul& k,
                   int64_t& lengthAdjustment, int64_t& effectiveSpace) const;

    int reward_;
    int penalty_;
    int64_t databaseLetters_;
    int64_t databaseSequences_;
};

}  // namespace blastall
