#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blastall {

// The settings of a blastn -task blastn search that the check depends on. The check holds
// only for BLAST+ 2.12.0 searching both strands with one-hit seeding (-window_size 0) and hard
// masking; FastPathGuard decides whether a search is such a one.
struct FastPathSearch {
    int wordSize = 11;
    int reward = 1;
    int penalty = -3;
    double evalue = 10;
    double xdropUngappedBits = 20;  // -xdrop_ungap
    double gapTriggerBits = 27;     // BLAST+'s built-in value for blastn; no option sets it
    int maxTargetSequences = 500;
};

// One query as the concatenated search saw it, with the statistics it reported for it. The
// statistics are per query context in both kinds of search (blast_setup.c computes effective
// lengths context by context), so the concatenated report's values are the query's own.
struct FastPathQuery {
    std::string sequence;       // the plus strand as searched: N where blastn masked a base
    double effectiveSpace = 0;  // "eff_space"
    double lambda = 0;          // the gapped Karlin-Altschul parameters reported for it
    double kappa = 0;
    // The plus strands of the queries next to it in the concatenated search as blastn searched
    // them (bases it masked as N), empty where it was the first or the last. blastn may have
    // started a new batch between them; the check holds either way.
    std::string previous;
    std::string next;
};

// One alignment the concatenated search reported for the query.
struct FastPathHsp {
    std::string subject;        // the database sequence, as the caller names it
    int64_t subjectLength = 0;  // of the whole database sequence
    int64_t subjectFrom = 0;    // 0-based plus-strand range of the alignment, end exclusive
    int64_t subjectTo = 0;
    int64_t gaps = 0;
    int64_t queryFrom = 0;     // 0-based plus-strand range of the query, end exclusive
    int64_t queryTo = 0;
    bool minusStrand = false;  // the query's minus strand against the subject's plus strand
    int64_t score = 0;         // raw
};

// A stretch of a subject's plus strand: bases[i] is position start + i.
struct SubjectRange {
    std::string subject;
    int64_t start = 0;
    int64_t end = 0;
};

struct SubjectWindow {
    std::string subject;
    int64_t start = 0;
    std::string bases;
    // Known to hold only A, C, G and T (read from the two-bit bases of the database), so the
    // checker need not look.
    bool plain = false;
};

struct FastPathVerdict {
    bool searchAlone = false;  // the concatenated results may differ from a search of its own
    std::string reason;
    // Otherwise: alignments (indices into the alignments checked, ascending) that the
    // concatenated search owes to the neighbour alone. Without them, its results are those of
    // a search of its own.
    std::vector<size_t> extraAlignments;
};

// Decides, for a query of a concatenated blastn search, whether its results could differ from
// those of searching it alone (BATCH_SIZE=1). The one computation of BLAST+ 2.12 that sees past
// a query's own strands is the quick ungapped extension (na_ungapped.c, s_NuclUngappedExtend):
// it bounds its four-base steps by the whole query buffer, so in a concatenation it reads the
// separator and the neighbouring query where a query searched alone stops at the buffer end.
// The checker finds every exact word match of the query with the subject around each reported
// alignment, replays that extension as BLAST+ runs it for the query alone and, where it stops at
// the buffer end below the reduced cutoff, the exact extension a concatenated search may do
// instead; it flags the query when that one would be kept or would leave the diagonal's
// bookkeeping on the other side of another word match, unless the quick extension with the
// query's neighbours in the concatenated search stays below the reduced cutoff as well. An
// alignment such a match alone made, with nothing else near it, is named instead of flagging
// the query. See FASTPATH.md beside this file for the argument and its limits.
class FastPathChecker {
public:
    // Constants BLAST+ derives from the options alone (blast_parameters.c).
    struct SearchConstants {
        double lambda = 0;  // ungapped, uniform bases
        double kappa = 0;
        int xDropoff = 0;    // raw score, ceil(xdrop_ungap * ln 2 / lambda)
        int gapTrigger = 0;  // raw score, the ungapped cutoff's ceiling in a gapped search
    };
    // Per query: the ungapped cutoff (gap trigger, capped by the score of the e-value
    // threshold) and the reduced cutoff (0.8 of it) that sends a quick extension to the
    // exact one.
    struct QueryCutoffs {
        int cutoff = 0;
        int reducedCutoff = 0;
        // The X-drop of the quick extension; 2.12's source keeps xDropoff, older releases
        // lowered it to the cutoff. Both are replayed when they could part.
        int xDropoff = 0;
        int lowerXDropoff = 0;
    };

    explicit FastPathChecker(const FastPathSearch& search);

    const SearchConstants& Constants() const { return constants_; }
    QueryCutoffs Cutoffs(const FastPathQuery& query) const;

    // The subject bases Check() needs for these alignments: for each alignment, the stretch in
    // which a word match could lie whose extension the alignment would show, plus the reach of
    // that extension. Overlapping stretches of one subject are merged.
    std::vector<SubjectRange> NeededBases(const FastPathQuery& query,
                                          const std::vector<FastPathHsp>& hsps) const;

    // `windows` must cover NeededBases(query, hsps); a stretch it does not cover makes the
    // verdict "search alone", as does anything the check cannot decide.
    FastPathVerdict Check(const FastPathQuery& query, const std::vector<FastPathHsp>& hsps,
                          const std::vector<SubjectWindow>& windows) const;

    // The extensions of one word match (a run of matches starting at qOffset in the query
    // buffer, plus strand, separator, minus strand, and at sOffset in the subject) as BLAST+
    // computes them for the query searched alone, exposed for tests.
    struct Extension {
        int score = 0;
        // Where the diagonal's bookkeeping ends after it (s_start + length): later word matches
        // of the diagonal ending there or before are not extended.
        int64_t diagonalEnd = 0;
        bool stoppedAtBufferStart = false;  // the quick one ran out of query, not X-drop or
        bool stoppedAtBufferEnd = false;    // subject
        bool outsideWindow = false;         // needed subject bases the window does not hold
        // The exact one's range of the query buffer, end exclusive.
        int64_t queryBegin = 0;
        int64_t queryEnd = 0;
    };
    // s_NuclUngappedExtend: four bases a step, bounded by the query buffer.
    Extension QuickExtension(const std::string& querySequence, const SubjectWindow& window,
                             int64_t subjectLength, int64_t qOffset, int64_t sOffset,
                             int xDropoff) const;
    // s_NuclUngappedExtendExact: base by base, stopped by the separator.
    Extension ExactExtension(const std::string& querySequence, const SubjectWindow& window,
                             int64_t subjectLength, int64_t qOffset, int64_t sOffset,
                             int xDropoff) const;

private:
    Extension Quick(const std::vector<uint8_t>& queryBuffer, const SubjectWindow& window,
                    int64_t subjectLength, int64_t qOffset, int64_t sOffset, int xDropoff) const;
    Extension Exact(const std::vector<uint8_t>& queryBuffer, const SubjectWindow& window,
                    int64_t subjectLength, int64_t qOffset, int64_t sOffset, int xDropoff) const;
    // Whether the quick extension of a word match whose lone extension stops at the buffer
    // below the reduced cutoff also stays below it with the neighbours of the concatenated
    // search, ending the diagonal's bookkeeping in the same place.
    bool SameWithNeighbours(const std::vector<uint8_t>& concatenated, int64_t offset,
                            bool hasPrevious, bool hasNext, const SubjectWindow& window,
                            int64_t subjectLength, int64_t qOffset, int64_t sOffset,
                            const QueryCutoffs& cutoffs, int xDropoff,
                            const Extension& quickAlone) const;
    // Whether the one alignment `hsp` the concatenated search reported is the exact extension
    // of the word match alone: no gaps, the same ranges and score.
    bool IsExactExtension(const FastPathHsp& hsp, const Extension& exact, int64_t queryLength,
                          int64_t sOffset, int64_t qOffset) const;
    // Why a word match whose quick extension alone stops at the buffer below the reduced
    // cutoff could change the results, or empty when it cannot.
    std::string Consequence(const std::vector<uint8_t>& queryBuffer, const SubjectWindow& window,
                            int64_t subjectLength, int64_t qOffset, int64_t sOffset,
                            const QueryCutoffs& cutoffs, int xDropoff,
                            const Extension& quickAlone) const;

    FastPathSearch search_;
    SearchConstants constants_;
    int scoreTable_[256];
    int maskedScore_ = 0;  // of a masked base (N) against any base, in the exact extension
};

}  // namespace blastall
