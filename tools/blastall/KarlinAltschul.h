#pragma once

#include <array>
#include <cstdint>

namespace blastall {

// Karlin-Altschul parameters of ungapped alignments scored by a reward for a match and a
// penalty for a mismatch, computed the way BLAST+ computes them (blast_stat.c,
// Blast_ScoreBlkKbpUngappedCalc), step by step and in the same order of floating-point
// operations, so that the values are BLAST+'s to the last bit: lambda comes from a Newton
// iteration that stops at a relative accuracy of 1e-5, and its last digits depend on the
// path the iteration took and so on the query's base counts. Reports print e-values computed
// from these values, rounded to six digits; only equal values round alike every time.
struct KarlinAltschul {
    double lambda = -1;
    double kappa = -1;
    double logKappa = 0;
    double entropy = -1;

    bool Valid() const { return lambda > 0 && kappa > 0 && entropy > 0; }

    // The values for one strand of a query whose A, C, G and T occur `counts` times (in that
    // order), against BLAST+'s uniform database frequencies. Not Valid() when BLAST+ could not
    // compute them either (no base at all, say).
    static KarlinAltschul ForStrand(const std::array<int64_t, 4>& counts, int reward, int penalty);

    // The values for uniform query frequencies (BLAST+'s "ideal" block). Throws
    // std::invalid_argument unless reward > 0 > penalty and the expected score is negative.
    static KarlinAltschul ForMatchMismatch(int reward, int penalty);
};

}  // namespace blastall
