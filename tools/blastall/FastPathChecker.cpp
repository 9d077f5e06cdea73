#include "FastPathChecker.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "BlastnaCode.h"
#include "KarlinAltschul.h"

namespace blastall {

namespace {

constexpr double kLn2 = 0.69314718055994530941723212145818;
// BLAST+ splits longer database sequences into overlapping chunks (blast_gapalign.h,
// MAX_DBSEQ_LEN); the extension is then bounded by the chunk, which this check does not model.
constexpr int64_t kLongestUnsplitSubject = 5000000;
// The byte blastn stores between a query's strands (kNuclSentinel).
constexpr uint8_t kSentinel = 15;

// Bases blastn masked (hard masking) hold the code 14 on both strands, which packs into the
// quick extension's bytes with bits of its own. Callers give them as N.
constexpr uint8_t kMaskedBase = 14;

// The query as blastn lays it out for a search of its own: plus strand, sentinel, minus
// strand, in BLASTNA codes (A=0, C=1, G=2, T=3), with N read as a masked base where
// `maskedAsN`. Empty when a letter is not one of those.
std::vector<uint8_t> QueryBuffer(const std::string& sequence, bool maskedAsN = false) {
    const size_t n = sequence.size();
    std::vector<uint8_t> buffer(2 * n + 1);
    for (size_t i = 0; i < n; ++i) {
        const int code = BlastnaCode(sequence[i]);
        if (code >= 0) {
            buffer[i] = static_cast<uint8_t>(code);
            buffer[2 * n - i] = static_cast<uint8_t>(3 - code);
        } else if (maskedAsN && sequence[i] == 'N') {
            buffer[i] = buffer[2 * n - i] = kMaskedBase;
        } else {
            return {};
        }
    }
    buffer[n] = kSentinel;
    return buffer;
}

std::vector<uint8_t> CheckedBuffer(const std::string& sequence) {
    std::vector<uint8_t> buffer = QueryBuffer(sequence, true);
    if (buffer.empty()) throw std::invalid_argument("query letters other than A, C, G, T");
    return buffer;
}

// The query's stretch of the concatenated buffer: the previous query's buffer and a sentinel,
// the query's own buffer, a sentinel and the next query's buffer. `offset` is where the
// query's own buffer begins in it. Empty when a neighbour holds other letters.
std::vector<uint8_t> ConcatenatedBuffer(const std::vector<uint8_t>& own,
                                        const std::string& previous, const std::string& next,
                                        int64_t& offset) {
    std::vector<uint8_t> out;
    if (!previous.empty()) {
        out = QueryBuffer(previous, true);
        if (out.empty()) return {};
        out.push_back(kSentinel);
    }
    offset = static_cast<int64_t>(out.size());
    out.insert(out.end(), own.begin(), own.end());
    if (!next.empty()) {
        const std::vector<uint8_t> after = QueryBuffer(next, true);
        if (after.empty()) return {};
        out.push_back(kSentinel);
        out.insert(out.end(), after.begin(), after.end());
    }
    return out;
}

// Only A, C, G and T.
bool PlainBases(const std::string& s) {
    bool plain = true;
    for (const char c : s) plain &= c == 'A' || c == 'C' || c == 'G' || c == 'T';
    return plain;
}

// A word of up to 32 bases as an integer, two bits a base.
using WordKey = uint64_t;

// The words of a query's two strands, keyed by their first (up to) 32 bases: sorted for
// lookup, with a bit filter in front that turns away most subject words in one step.
class WordIndex {
public:
    void Add(WordKey key, int64_t offset) { entries_.emplace_back(key, offset); }
    void Seal() {
        std::sort(entries_.begin(), entries_.end());
        for (const auto& e : entries_)
            filter_[Slot(e.first) / 64] |= uint64_t{1} << (Slot(e.first) % 64);
    }
    // The query offsets of the words with this key, in increasing order.
    template <typename Visit>
    void ForEach(WordKey key, const Visit& visit) const {
        if (!(filter_[Slot(key) / 64] >> (Slot(key) % 64) & 1)) return;
        auto it = std::lower_bound(entries_.begin(), entries_.end(),
                                   std::pair<WordKey, int64_t>{key, INT64_MIN});
        for (; it != entries_.end() && it->first == key; ++it) visit(it->second);
    }

private:
    static constexpr int kSlotBits = 12;
    static size_t Slot(WordKey key) {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    }
    std::vector<std::pair<WordKey, int64_t>> entries_;
    uint64_t filter_[(size_t{1} << kSlotBits) / 64] = {};
};

struct SeedRegion {
    int64_t start;
    int64_t end;
};

}  // namespace

FastPathChecker::FastPathChecker(const FastPathSearch& search) : search_(search) {
    if (search.wordSize < 4) throw std::invalid_argument("word size below 4");
    const KarlinAltschul k = KarlinAltschul::ForMatchMismatch(search.reward, search.penalty);
    constants_.lambda = k.lambda;
    constants_.kappa = k.kappa;
    constants_.xDropoff = static_cast<int>(std::ceil(search.xdropUngappedBits * kLn2 / k.lambda));
    constants_.gapTrigger =
        static_cast<int>((search.gapTriggerBits * kLn2 + std::log(k.kappa)) / k.lambda);
    // The quick extension scores four bases at once by looking up the XOR of the packed query
    // and subject bytes: a two-bit slot that is not zero is a mismatch.
    for (int i = 0; i < 256; ++i) {
        int score = 0;
        for (int slot = 0; slot < 4; ++slot) {
            score += ((i >> (2 * slot)) & 3) ? search.penalty : search.reward;
        }
        scoreTable_[i] = score;
    }
    // blastn's score of N against a base (BlastScoreBlkNuclMatrixCreate): the mean over the
    // four bases N stands for, rounded to the nearest integer, halves away from zero.
    const double mean = (3.0 * search.penalty + search.reward) / 4.0;
    maskedScore_ = static_cast<int>(mean + (mean >= 0 ? 0.5 : -0.5));
}

FastPathChecker::QueryCutoffs FastPathChecker::Cutoffs(const FastPathQuery& query) const {
    QueryCutoffs c;
    // BLAST_Cutoffs without decay: the score whose e-value is the threshold, at least 1.
    int atThreshold = 1;
    if (query.lambda > 0 && query.kappa > 0 && query.effectiveSpace > 0) {
        const double e = std::max(search_.evalue, 1.0e-297);
        const double s = std::ceil(std::log(query.kappa * query.effectiveSpace / e) / query.lambda);
        atThreshold = std::max(atThreshold, static_cast<int>(s));
    }
    c.cutoff = std::min(constants_.gapTrigger, atThreshold);
    c.reducedCutoff = static_cast<int>(0.8 * c.cutoff);
    c.xDropoff = constants_.xDropoff;
    c.lowerXDropoff = std::min(c.cutoff, constants_.xDropoff);
    return c;
}

namespace {

// Where a word match could start whose extension shapes this alignment, and how far beyond
// it the extension replay reads. The alignment's gapped start lies inside the ungapped
// extension of the match that made it, so that match lies on a diagonal within `gaps` of the
// alignment's and within the query's length of it; a match whose extension only changed
// which later matches of its diagonal were extended lies at most one query buffer (2n + 1)
// further away.
SeedRegion SeedRegionOf(const FastPathHsp& hsp, int64_t n) {
    const int64_t margin = 3 * n + hsp.gaps + 8;
    return {std::max<int64_t>(0, hsp.subjectFrom - margin),
            std::min(hsp.subjectLength, hsp.subjectTo + margin)};
}

int64_t ReplayReach(int64_t n, int wordSize) {
    return 2 * n + wordSize + 8;
}

}  // namespace

std::vector<SubjectRange> FastPathChecker::NeededBases(const FastPathQuery& query,
                                                       const std::vector<FastPathHsp>& hsps) const {
    const int64_t n = static_cast<int64_t>(query.sequence.size());
    const int64_t reach = ReplayReach(n, search_.wordSize);
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> bySubject;
    for (const FastPathHsp& h : hsps) {
        const SeedRegion r = SeedRegionOf(h, n);
        bySubject[h.subject].emplace_back(std::max<int64_t>(0, r.start - reach),
                                          std::min(h.subjectLength, r.end + reach));
    }
    std::vector<SubjectRange> out;
    for (auto& [subject, ranges] : bySubject) {
        std::sort(ranges.begin(), ranges.end());
        for (const auto& r : ranges) {
            if (!out.empty() && out.back().subject == subject && r.first <= out.back().end) {
                out.back().end = std::max(out.back().end, r.second);
            } else {
                out.push_back({subject, r.first, r.second});
            }
        }
    }
    return out;
}

FastPathChecker::Extension FastPathChecker::QuickExtension(const std::string& querySequence,
                                                           const SubjectWindow& window,
                                                           int64_t subjectLength, int64_t qOffset,
                                                           int64_t sOffset, int xDropoff) const {
    return Quick(CheckedBuffer(querySequence), window, subjectLength, qOffset, sOffset, xDropoff);
}

FastPathChecker::Extension FastPathChecker::ExactExtension(const std::string& querySequence,
                                                           const SubjectWindow& window,
                                                           int64_t subjectLength, int64_t qOffset,
                                                           int64_t sOffset, int xDropoff) const {
    return Exact(CheckedBuffer(querySequence), window, subjectLength, qOffset, sOffset, xDropoff);
}

FastPathChecker::Extension FastPathChecker::Quick(const std::vector<uint8_t>& q,
                                                  const SubjectWindow& window,
                                                  int64_t subjectLength, int64_t qOffset,
                                                  int64_t sOffset, int xDropoff) const {
    Extension e;
    const int64_t queryLength = static_cast<int64_t>(q.size());
    const int64_t windowEnd = window.start + static_cast<int64_t>(window.bases.size());
    // Packed subject byte k holds bases 4k..4k+3, the first in the high bits.
    auto subjectByte = [&](int64_t k) -> int {
        const int64_t p = 4 * k;
        if (p < window.start || p + 4 > windowEnd) {
            e.outsideWindow = true;
            return 0;
        }
        int byte = 0;
        for (int i = 0; i < 4; ++i) {
            byte = (byte << 2) | BlastnaCode(window.bases[p - window.start + i]);
        }
        return byte;
    };
    // The query side is packed on the fly, as the source does: a sentinel (15) spills into the
    // slot above its own, so the separator reads as T and may turn its neighbour into T.
    auto queryByte = [&](int64_t i) -> int {
        return static_cast<uint8_t>((q[i] << 6) | (q[i + 1] << 4) | (q[i + 2] << 2) | q[i + 3]);
    };

    // The extension starts at the first four-base boundary of the subject at or after sOffset.
    const int64_t shift = (4 - sOffset % 4) % 4;
    const int64_t qExt = qOffset + shift, sExt = sOffset + shift;
    int sum = 0;

    int64_t qStart = qExt;  // where the best left part begins
    const int64_t leftSteps = std::min(qExt, sExt) / 4;
    bool dropped = false;
    for (int64_t i = 0; i < leftSteps; ++i) {
        sum += scoreTable_[queryByte(qExt - 4 * (i + 1)) ^ subjectByte(sExt / 4 - 1 - i)];
        if (e.outsideWindow) return e;
        if (sum > 0) {
            qStart = qExt - 4 * (i + 1);
            e.score += sum;
            sum = 0;
        }
        if (sum < -xDropoff) {
            dropped = true;
            break;
        }
    }
    e.stoppedAtBufferStart = !dropped && qExt / 4 < sExt / 4;

    int64_t qLast = qExt;  // the last base of the best right part (qExt when there is none)
    sum = 0;
    dropped = false;
    const int64_t rightSteps = std::min(queryLength - qExt, subjectLength - sExt) / 4;
    for (int64_t i = 0; i < rightSteps; ++i) {
        sum += scoreTable_[queryByte(qExt + 4 * i) ^ subjectByte(sExt / 4 + i)];
        if (e.outsideWindow) return e;
        if (sum > 0) {
            qLast = qExt + 4 * i + 3;
            e.score += sum;
            sum = 0;
        }
        if (sum < -xDropoff) {
            dropped = true;
            break;
        }
    }
    e.stoppedAtBufferEnd = !dropped && (queryLength - qExt) / 4 < (subjectLength - sExt) / 4;
    // Below the reduced cutoff the source keeps this alignment, made to reach at least the end
    // of the word match (s_match_end).
    const int64_t sStart = sExt - (qExt - qStart);
    e.diagonalEnd = sStart + std::max(sOffset + search_.wordSize - sStart, qLast - qStart + 1);
    return e;
}

FastPathChecker::Extension FastPathChecker::Exact(const std::vector<uint8_t>& q,
                                                  const SubjectWindow& window,
                                                  int64_t subjectLength, int64_t qOffset,
                                                  int64_t sOffset, int xDropoff) const {
    Extension e;
    const int64_t windowEnd = window.start + static_cast<int64_t>(window.bases.size());
    // The score matrix: the separator scores so low against anything that the sum falls
    // past any X-drop at once (blast_stat.c gives it INT4_MIN / 2).
    auto score = [&](int64_t qi, int64_t si) -> int {
        if (si < window.start || si >= windowEnd) {
            e.outsideWindow = true;
            return 0;
        }
        if (q[qi] == kSentinel) return -(1 << 30);
        if (q[qi] == kMaskedBase) return maskedScore_;
        return q[qi] == BlastnaCode(window.bases[si - window.start]) ? search_.reward
                                                                     : search_.penalty;
    };
    int64_t qBegin = qOffset, qEnd = qOffset;
    int sum = 0;
    const int64_t leftSteps = std::min(qOffset, sOffset);
    for (int64_t i = 1; i <= leftSteps; ++i) {
        sum += score(qOffset - i, sOffset - i);
        if (e.outsideWindow) return e;
        if (sum > 0) {
            qBegin = qOffset - i;
            e.score += sum;
            sum = 0;
        } else if (sum < -xDropoff) {
            break;
        }
    }
    sum = 0;
    const int64_t rightSteps =
        std::min(static_cast<int64_t>(q.size()) - qOffset, subjectLength - sOffset);
    for (int64_t i = 0; i < rightSteps; ++i) {
        sum += score(qOffset + i, sOffset + i);
        if (e.outsideWindow) return e;
        if (sum > 0) {
            qEnd = qOffset + i + 1;
            e.score += sum;
            sum = 0;
        } else if (sum < -xDropoff) {
            break;
        }
    }
    e.diagonalEnd = sOffset - (qOffset - qBegin) + (qEnd - qBegin);
    e.queryBegin = qBegin;
    e.queryEnd = qEnd;
    return e;
}

bool FastPathChecker::IsExactExtension(const FastPathHsp& hsp, const Extension& exact, int64_t n,
                                       int64_t sOffset, int64_t qOffset) const {
    const int64_t sBegin = sOffset - (qOffset - exact.queryBegin);
    const int64_t sEnd = sBegin + (exact.queryEnd - exact.queryBegin);
    // On the minus strand, buffer position n + 1 + j is the complement of query base n - 1 - j.
    const bool minus = exact.queryBegin > n;
    const int64_t qFrom = minus ? 2 * n + 1 - exact.queryEnd : exact.queryBegin;
    const int64_t qTo = minus ? 2 * n + 1 - exact.queryBegin : exact.queryEnd;
    return hsp.gaps == 0 && hsp.minusStrand == minus && hsp.subjectFrom == sBegin &&
           hsp.subjectTo == sEnd && hsp.queryFrom == qFrom && hsp.queryTo == qTo &&
           hsp.score == exact.score;
}

bool FastPathChecker::SameWithNeighbours(const std::vector<uint8_t>& concatenated, int64_t offset,
                                         bool hasPrevious, bool hasNext, const SubjectWindow& w,
                                         int64_t subjectLength, int64_t qOffset, int64_t sOffset,
                                         const QueryCutoffs& cut, int xDropoff,
                                         const Extension& alone) const {
    if (concatenated.empty()) return false;
    // The walk with the neighbours is the lone walk continued on either side: its best left
    // and right parts are at least the lone ones. Staying below the reduced cutoff with both
    // neighbours, it stays below with either (blastn may have put a batch boundary between
    // two queries), and the bookkeeping's end depends on the right part alone.
    const Extension e = Quick(concatenated, w, subjectLength, qOffset + offset, sOffset, xDropoff);
    if (e.outsideWindow) return false;
    // A walk through a whole neighbour would read one this replay does not hold.
    if ((e.stoppedAtBufferStart && hasPrevious) || (e.stoppedAtBufferEnd && hasNext)) return false;
    return e.score < cut.reducedCutoff && e.diagonalEnd == alone.diagonalEnd;
}

std::string FastPathChecker::Consequence(const std::vector<uint8_t>& q, const SubjectWindow& w,
                                         int64_t subjectLength, int64_t qOffset, int64_t sOffset,
                                         const QueryCutoffs& cut, int xDropoff,
                                         const Extension& alone) const {
    // Concatenated, the quick score may reach the reduced cutoff and the match be extended
    // exactly. Saved, it makes an alignment the query alone does not have.
    const Extension e = Exact(q, w, subjectLength, qOffset, sOffset, xDropoff);
    if (e.outsideWindow) return "the replay needs subject bases that were not fetched";
    if (e.score >= cut.cutoff) {
        return "extended exactly it scores " + std::to_string(e.score) + ", enough to be kept";
    }
    // Not saved, it still leaves the diagonal's bookkeeping at its own end. A later word match
    // of the diagonal ending between that and where the quick extension left it is extended in
    // one search and not in the other. Later words of the match's own run are no such matter:
    // they extend alike and end within the run, which the exact extension covers.
    const int64_t low = std::min(e.diagonalEnd, alone.diagonalEnd);
    const int64_t high = std::max(e.diagonalEnd, alone.diagonalEnd);
    const int64_t diagonal = sOffset - qOffset;
    const int64_t n = static_cast<int64_t>(q.size() / 2);
    const int64_t word = search_.wordSize;
    const int64_t windowEnd = w.start + static_cast<int64_t>(w.bases.size());
    int64_t runEnd = sOffset;  // the first subject position past the run of matches
    while (runEnd < windowEnd && runEnd - diagonal < static_cast<int64_t>(q.size()) &&
           q[runEnd - diagonal] == BlastnaCode(w.bases[runEnd - w.start])) {
        ++runEnd;
    }
    for (int64_t s = std::max(runEnd + 1, low - word + 1); s + word <= high; ++s) {
        const int64_t qi = s - diagonal;
        const bool inStrand = (qi >= 0 && qi + word <= n) || (qi > n && qi + word <= 2 * n + 1);
        if (!inStrand) continue;
        if (s < w.start || s + word > windowEnd) {
            return "the replay needs subject bases that were not fetched";
        }
        bool match = true;
        for (int64_t i = 0; i < word && match; ++i) {
            match = q[qi + i] == BlastnaCode(w.bases[s + i - w.start]);
        }
        if (match) {
            return "extended exactly it moves the diagonal's end across the word match at " +
                   std::to_string(s + 1);
        }
    }
    return {};
}

FastPathVerdict FastPathChecker::Check(const FastPathQuery& query,
                                       const std::vector<FastPathHsp>& hsps,
                                       const std::vector<SubjectWindow>& windows) const {
    auto alone = [](std::string why) { return FastPathVerdict{true, std::move(why), {}}; };
    const std::vector<uint8_t> buffer = QueryBuffer(query.sequence, true);
    if (buffer.empty()) return alone("the query holds letters other than upper-case A, C, G and T");
    // A query blastn could not compute statistics for (one filtered from end to end, say)
    // gets a differently worded message in the two kinds of search.
    if (query.lambda <= 0 || query.kappa <= 0 || query.effectiveSpace <= 0) {
        return alone("blastn reported no statistics for the query");
    }
    if (hsps.empty()) return {};

    std::set<std::string> subjects;
    for (const FastPathHsp& h : hsps) {
        if (h.subjectLength > kLongestUnsplitSubject) {
            return alone("subject " + h.subject + " is longer than blastn searches in one piece");
        }
        subjects.insert(h.subject);
    }
    // With as many subjects as the hit list keeps, extra alignments could push others out.
    if (static_cast<int64_t>(subjects.size()) >= search_.maxTargetSequences) {
        return alone("the query hit as many subjects as -max_target_seqs keeps");
    }

    const QueryCutoffs cut = Cutoffs(query);
    const int64_t n = static_cast<int64_t>(query.sequence.size());
    const int64_t word = search_.wordSize;
    if (n < word) return {};  // no word fits: no seed, no alignment, alone or not

    // Every word of both strands, keyed by its first (up to) 32 bases.
    const int64_t keyLength = std::min<int64_t>(word, 32);
    const WordKey keyMask = keyLength == 32 ? ~WordKey{0} : (WordKey{1} << (2 * keyLength)) - 1;
    auto keyAt = [&](auto base, int64_t from) {
        WordKey key = 0;
        for (int64_t i = 0; i < keyLength; ++i) {
            key = (key << 2) | static_cast<WordKey>(base(from + i));
        }
        return key;
    };
    const auto bufferBase = [&](int64_t i) { return buffer[i]; };
    // Masked bases are left out of blastn's lookup table, and match no subject base.
    WordIndex words;
    for (const int64_t start : {int64_t{0}, n + 1}) {
        int64_t lastMasked = start - 1;
        for (int64_t i = start; i < start + n; ++i) {
            if (buffer[i] == kMaskedBase) lastMasked = i;
            const int64_t qOff = i - word + 1;
            if (qOff >= start && lastMasked < qOff) words.Add(keyAt(bufferBase, qOff), qOff);
        }
    }
    words.Seal();

    int64_t offset = 0;
    const std::vector<uint8_t> concatenated =
        ConcatenatedBuffer(buffer, query.previous, query.next, offset);

    std::vector<int> xDropoffs{cut.xDropoff};
    if (cut.lowerXDropoff != cut.xDropoff) xDropoffs.push_back(cut.lowerXDropoff);

    // The stretches to scan, merged per subject so that overlapping alignments scan once.
    struct Stretch {
        std::string subject;
        int64_t subjectLength;
        SeedRegion region;
    };
    std::vector<Stretch> stretches;
    for (const FastPathHsp& h : hsps) {
        stretches.push_back({h.subject, h.subjectLength, SeedRegionOf(h, n)});
    }
    std::sort(stretches.begin(), stretches.end(), [](const Stretch& a, const Stretch& b) {
        return a.subject != b.subject ? a.subject < b.subject : a.region.start < b.region.start;
    });
    std::vector<Stretch> merged;
    for (const Stretch& st : stretches) {
        if (!merged.empty() && merged.back().subject == st.subject &&
            st.region.start <= merged.back().region.end) {
            merged.back().region.end = std::max(merged.back().region.end, st.region.end);
        } else {
            merged.push_back(st);
        }
    }

    const int64_t reach = ReplayReach(n, search_.wordSize);
    std::set<size_t> extra;
    // Whether each window holds only A, C, G and T, found when a stretch first needs it
    // (several stretches of one subject may share a window): 0 not yet known, 1 yes, 2 no.
    std::vector<uint8_t> plainWindow(windows.size());
    for (const Stretch& st : merged) {
        const SeedRegion& region = st.region;
        const int64_t needFrom = std::max<int64_t>(0, region.start - reach);
        const int64_t needTo = std::min(st.subjectLength, region.end + reach);
        size_t at = windows.size();
        for (size_t c = 0; c < windows.size(); ++c) {
            if (windows[c].subject == st.subject && windows[c].start <= needFrom &&
                windows[c].start + static_cast<int64_t>(windows[c].bases.size()) >= needTo) {
                at = c;
                break;
            }
        }
        if (at == windows.size()) {
            return alone("no bases of subject " + st.subject + " around an alignment");
        }
        const SubjectWindow* w = &windows[at];
        if (plainWindow[at] == 0) plainWindow[at] = w->plain || PlainBases(w->bases) ? 1 : 2;
        if (plainWindow[at] == 2) {
            return alone("subject " + st.subject +
                         " holds letters other than A, C, G and T "
                         "near an alignment");
        }
        const auto subjectBase = [&](int64_t s) { return BlastnaCode(w->bases[s - w->start]); };

        // The first word of each run of matches: BLAST+ extends that one first, and any later
        // word of the run gives the same extension (its start moves along matches, which
        // score alike in both directions).
        std::vector<std::pair<int64_t, int64_t>> runStarts;  // subject, query buffer offsets
        WordKey key = 0;
        for (int64_t s = region.start; s < region.end && s + word <= st.subjectLength; ++s) {
            // The key rolls along the subject: one base in, one out.
            key =
                s == region.start
                    ? keyAt(subjectBase, s)
                    : ((key << 2) | static_cast<WordKey>(subjectBase(s + keyLength - 1))) & keyMask;
            words.ForEach(key, [&](int64_t qOff) {
                for (int64_t i = keyLength; i < word; ++i) {
                    if (buffer[qOff + i] != subjectBase(s + i)) return;
                }
                const bool runStart =
                    qOff == 0 || qOff == n + 1 || s == 0 || buffer[qOff - 1] != subjectBase(s - 1);
                if (runStart) runStarts.emplace_back(s, qOff);
            });
        }
        // The stretch's one alignment, when it has one only, and whether it is not the
        // subject's best (taken out, the subject would then keep its place in the hit list).
        const FastPathHsp* only = nullptr;
        size_t onlyIndex = 0;
        int inStretch = 0;
        int64_t bestElsewhere = -1;
        for (size_t k = 0; k < hsps.size(); ++k) {
            const FastPathHsp& h = hsps[k];
            if (h.subject != st.subject) continue;
            const SeedRegion r = SeedRegionOf(h, n);
            if (r.start < region.end && region.start < r.end) {
                ++inStretch;
                only = &h;
                onlyIndex = k;
            } else {
                bestElsewhere = std::max(bestElsewhere, h.score);
            }
        }
        if (inStretch != 1) only = nullptr;
        if (only && bestElsewhere >= 0 && only->score >= bestElsewhere) only = nullptr;

        for (const auto& [s, qOff] : runStarts) {
            for (const int x : xDropoffs) {
                const Extension e = Quick(buffer, *w, st.subjectLength, qOff, s, x);
                if (e.outsideWindow) {
                    return alone("the replay needs bases of subject " + st.subject +
                                 " that were not fetched");
                }
                if (e.score >= cut.reducedCutoff ||
                    !(e.stoppedAtBufferStart || e.stoppedAtBufferEnd)) {
                    continue;
                }
                if (SameWithNeighbours(concatenated, offset, !query.previous.empty(),
                                       !query.next.empty(), *w, st.subjectLength, qOff, s, cut, x,
                                       e)) {
                    continue;
                }
                const std::string why =
                    Consequence(buffer, *w, st.subjectLength, qOff, s, cut, x, e);
                if (why.empty()) continue;
                // The neighbour lifted this word match to an alignment of its own. When it is
                // the only word match near that alignment, the alignment is its exact
                // extension and not the subject's best, nothing else was seeded, extended or
                // dropped differently: the search alone reports the same without it.
                if (only && runStarts.size() == 1) {
                    const Extension exact = Exact(buffer, *w, st.subjectLength, qOff, s, x);
                    if (!exact.outsideWindow && exact.score >= cut.cutoff &&
                        IsExactExtension(*only, exact, n, s, qOff)) {
                        extra.insert(onlyIndex);
                        continue;
                    }
                }
                const bool plus = qOff < n;
                return alone("word match at " + std::to_string(plus ? qOff + 1 : qOff - n) +
                             (plus ? " of the plus strand" : " of the minus strand") + " and " +
                             std::to_string(s + 1) + " of subject " + st.subject +
                             ": alone its quick extension stops at the query's end scoring " +
                             std::to_string(e.score) + ", below the reduced cutoff " +
                             std::to_string(cut.reducedCutoff) + "; " + why);
            }
        }
    }
    FastPathVerdict verdict;
    verdict.extraAlignments.assign(extra.begin(), extra.end());
    return verdict;
}

}  // namespace blastall
