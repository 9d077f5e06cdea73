#pragma once

namespace blastall {

// Karlin-Altschul parameters of ungapped alignments scored by a reward for a match and a
// penalty for a mismatch, the bases of both sequences drawn uniformly. BLAST+ derives them per
// query context from the query's base counts against uniform database frequencies; for a
// query of A, C, G and T only the score distribution is the same whatever the counts (a match
// with probability 1/4), so these are the values it reaches for every such query.
struct KarlinAltschul {
    double lambda = 0;
    double kappa = 0;
    double entropy = 0;

    // Throws std::invalid_argument unless reward > 0 > penalty and the expected score is
    // negative, the cases in which the parameters exist.
    static KarlinAltschul forMatchMismatch(int reward, int penalty);
};

}  // namespace blastall
