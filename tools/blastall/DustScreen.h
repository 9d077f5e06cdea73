#pragma once

#include <string>

namespace blastall {

// Whether BLAST+'s DUST filter (symmetric DUST, algo/dustmask/symdust.cpp, as blastn -dust
// runs it) could mask any part of a query. It never says no for a query that DUST masks: DUST
// masks only the union of "perfect" intervals, and an interval of L triplets of bases (at most
// window - 2 of them) is a candidate only when ten times its score, the sum over its distinct
// triplets of c (c - 1) / 2 for a triplet seen c times, exceeds level (L - 1). This screen
// looks for any such interval; it may say yes for a query that DUST leaves alone.
class DustScreen {
public:
    // `sequence` in upper-case A, C, G, T; level and window as blastn -dust takes them, with
    // BLAST+'s replacement of values out of range by its defaults.
    static bool MayMask(const std::string& sequence, int level = 20, int window = 64);
};

}  // namespace blastall
