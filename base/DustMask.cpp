#include "base/DustMask.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

// Symmetric DUST scores a stretch of l triplets (overlapping 3-mers) by the number of pairs of
// equal triplets in it, sum c_t (c_t - 1) / 2, and masks it when that score exceeds
// level / 10 * (l - 1) and no stretch inside it scores higher per triplet (a "perfect"
// stretch). A window of `window` bases slides along the sequence; each step looks at the
// stretches that end at its newest triplet.
//
// Being exact means doing what BLAST+ does, including where that is not what the paper says:
// - a stretch is only looked at from the end of the window back past the suffix in which no
//   triplet occurs more than level / 5 times, and only when the whole window scores enough;
// - a full window of a single repeated triplet is masked whole, the stretches found before it
//   are dropped, and when the run ends the scan starts again from that window's first base;
// - when the scan reaches the end of the sequence it starts again from its last window's first
//   base (and ends when that pass's window never had to slide);
// - of the stretches that leave the window together only the one that starts first (the
//   latest found among equals) is reported; the others are dropped;
// - a reported stretch joins the previous one when it starts at most `linker` bases after that
//   one's end, which only ever moves the previous end.
// Every state, the order of the candidate list and the integer comparisons follow BLAST+'s,
// since any of them shows in some interval that dustmasker writes.

namespace pembrask {

namespace {

using Triplet = uint8_t;  // three bases, two bits each, the first base highest

constexpr int kRingSize = 64;  // a power of two above the 62 triplets of the largest window

// BLAST+'s two-bit code: C, G and T (U made T by the reader), N drawn, and A for A and
// every ambiguity code.
uint8_t BaseCode(char base, DustNBits& nBits) {
    switch (base) {
        case 'C':
        case 'c':
            return 1;
        case 'G':
        case 'g':
            return 2;
        case 'T':
        case 't':
        case 'U':
        case 'u':
            return 3;
        case 'N':
        case 'n':
            return nBits.Next();
        default:
            return 0;
    }
}

Triplet Shift(Triplet t, uint8_t code) {
    return static_cast<Triplet>(((t << 2) & 0x3F) | code);
}

struct Rules {
    int linker;
    uint32_t lowCount;  // level / 5: a suffix whose triplets all occur at most this often
                        // cannot score above the level
    int32_t capacity;   // the triplets of a full window
    // threshold[n]: ten times the score of a stretch of n + 1 triplets must exceed it
    std::array<uint32_t, kDustWindow - 2> threshold;
};

Rules MakeRules(int level, int window, int linker) {
    if (level < 2 || level > 64) level = kDustLevel;
    if (window < 8 || window > 64) window = kDustWindow;
    if (linker < 1 || linker > 32) linker = kDustLinker;
    Rules rules{};
    rules.linker = linker;
    rules.lowCount = static_cast<uint32_t>(level / 5);
    rules.capacity = window - 2;
    rules.threshold[0] = 1;  // one triplet has no pair: never masked on its own
    for (int n = 1; n < rules.capacity; ++n) {
        rules.threshold[n] = static_cast<uint32_t>(n * level);
    }
    return rules;
}

// A perfect stretch, or a full window of one repeated triplet (score and span 0). Positions
// count from the start of the current pass; `span` is its triplets less one, the denominator
// of its score per triplet.
struct Stretch {
    int32_t first;
    int32_t last;
    uint32_t score;
    uint32_t span;
};

// The stretches not yet reported, by first position; among equal firsts the latest found
// comes first. Reported ones leave at the front, so a vector with a moving front serves, with
// one allocation for a whole probe.
class Stretches {
public:
    bool empty() const { return front_ == items_.size(); }
    size_t size() const { return items_.size() - front_; }
    const Stretch& operator[](size_t i) const { return items_[front_ + i]; }
    const Stretch& front() const { return items_[front_]; }
    void pop_front() {
        if (++front_ == items_.size()) {
            clear();
        } else if (front_ >= 256 && 2 * front_ >= items_.size()) {  // keep a long scan small
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(front_));
            front_ = 0;
        }
    }
    void clear() {
        items_.clear();
        front_ = 0;
    }
    void push_back(const Stretch& s) { items_.push_back(s); }
    void insert(size_t at, const Stretch& s) {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(front_ + at), s);
    }

private:
    std::vector<Stretch> items_;
    size_t front_ = 0;
};

// How often each triplet occurs in a set of triplets, and the number of equal pairs.
struct Tally {
    std::array<uint8_t, 64> count{};
    uint32_t pairs = 0;
    void Add(Triplet t) { pairs += count[t]++; }
    void Remove(Triplet t) { pairs -= --count[t]; }
};

// The sliding window, kept as the triplets [start_, end_) of the pass.
class Window {
public:
    Window(const Rules& rules, Stretches& found) : rules_(rules), found_(found) {}

    int32_t Start() const { return start_; }

    // Moves the window on by one triplet. False when the full window now holds one repeated
    // triplet only, which is then masked whole.
    bool Push(Triplet t) {
        if (end_ - start_ >= rules_.capacity) {
            if (distinct_ <= 1) return SlideAlongRun(t);
            const Triplet gone = At(start_);
            DropFromWhole(gone);
            if (suffixStart_ == start_) {
                ++suffixStart_;
                suffix_.Remove(gone);
            }
            ++start_;
        }
        Put(t);
        suffix_.Add(t);
        // Keep the suffix free of triplets seen more than lowCount times: it now starts just
        // past the earliest copy of t.
        if (suffix_.count[t] > rules_.lowCount) {
            Triplet dropped;
            do {
                dropped = At(suffixStart_++);
                suffix_.Remove(dropped);
            } while (dropped != t);
        }
        ++end_;
        if (end_ - start_ >= rules_.capacity && distinct_ <= 1) {
            found_.clear();
            found_.push_back(Stretch{start_, end_ + 1, 0, 0});
            return false;
        }
        return true;
    }

    // Whether a stretch ending here can score enough at all: if even the whole window's pairs
    // do not beat the threshold of the shortest stretch that reaches past the low-count
    // suffix, no stretch does.
    bool WorthScoring() const {
        const int32_t suffixLength = end_ - suffixStart_;
        return suffixLength < end_ - start_ &&
               10 * whole_.pairs > rules_.threshold[static_cast<size_t>(suffixLength)];
    }

    // Adds the stretches ending at the newest triplet that score above the level and at least
    // as high per triplet as every stretch found inside them.
    void ScoreStretchesEndingHere() {
        std::array<uint8_t, 64> count = suffix_.count;
        uint32_t pairs = suffix_.pairs;
        uint32_t span = static_cast<uint32_t>(end_ - suffixStart_);
        uint32_t bestScore = 0, bestSpan = 0;  // the best found inside the current stretch
        size_t unseen = found_.size();         // found_[unseen..] lie inside it, and are seen
        for (int32_t pos = suffixStart_ - 1; pos >= start_; --pos, ++span) {
            const Triplet t = At(pos);
            const uint8_t before = count[t];
            pairs += count[t]++;
            if (before == 0 || pairs * 10 <= rules_.threshold[span]) continue;
            for (; unseen > 0 && pos <= found_[unseen - 1].first; --unseen) {
                const Stretch& inner = found_[unseen - 1];
                if (bestScore == 0 || bestSpan * inner.score > bestScore * inner.span) {
                    bestScore = inner.score;
                    bestSpan = inner.span;
                }
            }
            if (bestScore == 0 || pairs * bestSpan >= bestScore * span) {
                bestScore = pairs;
                bestSpan = span;
                found_.insert(unseen, Stretch{pos, end_ + 1, pairs, span});
                ++unseen;  // looked at again, harmlessly, when the next candidate comes
            }
        }
    }

private:
    Triplet At(int32_t index) const { return ring_[static_cast<size_t>(index) & (kRingSize - 1)]; }

    void Put(Triplet t) {
        ring_[static_cast<size_t>(end_) & (kRingSize - 1)] = t;
        if (whole_.count[t] == 0) ++distinct_;
        whole_.Add(t);
    }

    void DropFromWhole(Triplet t) {
        whole_.Remove(t);
        if (whole_.count[t] == 0) --distinct_;
    }

    // A full window of one repeated triplet moves on without scoring or keeping its suffix:
    // the pass is started again as soon as another triplet comes in.
    bool SlideAlongRun(Triplet t) {
        DropFromWhole(At(start_));
        ++start_;
        Put(t);
        ++end_;
        if (distinct_ > 1) return true;
        found_.push_back(Stretch{start_, end_ + 1, 0, 0});
        return false;
    }

    const Rules& rules_;
    Stretches& found_;
    std::array<Triplet, kRingSize> ring_{};
    int32_t start_ = 0;
    int32_t end_ = 0;
    int32_t suffixStart_ = 0;
    Tally whole_;
    Tally suffix_;
    int distinct_ = 0;
};

// Reports the first stretch that starts before `windowStart` and drops every such stretch.
void ReportLeaving(Stretches& found, int32_t windowStart, int64_t passStart, int linker,
                   std::vector<DustInterval>& out) {
    if (found.empty() || found.front().first >= windowStart) return;
    const int64_t first = passStart + found.front().first;
    const int64_t last = passStart + found.front().last;
    if (!out.empty() && out.back().last + static_cast<int64_t>(linker) >= first) {
        out.back().last = std::max(out.back().last, static_cast<int32_t>(last));
    } else {
        out.push_back(DustInterval{static_cast<int32_t>(first), static_cast<int32_t>(last)});
    }
    while (!found.empty() && found.front().first < windowStart) found.pop_front();
}

// The masker over bases first..last (whole-sequence positions, already within the sequence).
// A pass ends where the sequence does or where a run of one triplet ends; the next pass starts
// at that pass's last window.
std::vector<DustInterval> Dust(std::string_view sequence, int64_t first, int64_t last,
                               const Rules& rules, DustNBits& nBits) {
    std::vector<DustInterval> out;
    int64_t passStart = first;
    Stretches found;
    while (last > passStart + 2) {  // four bases at least
        found.clear();
        Window w(rules, found);
        const char* bases = sequence.data() + passStart;
        const int64_t passStop = last - passStart;
        const uint8_t code0 = BaseCode(bases[0], nBits);
        const uint8_t code1 = BaseCode(bases[1], nBits);
        Triplet t = static_cast<Triplet>(code0 << 2 | code1);
        int64_t next = 2;
        bool runEnded = false;
        while (!runEnded && next <= passStop) {
            ReportLeaving(found, w.Start(), passStart, rules.linker, out);
            t = Shift(t, BaseCode(bases[next++], nBits));
            if (w.Push(t)) {
                if (w.WorthScoring()) w.ScoreStretchesEndingHere();
                continue;
            }
            while (next <= passStop) {
                ReportLeaving(found, w.Start(), passStart, rules.linker, out);
                t = Shift(t, BaseCode(bases[next], nBits));
                if (w.Push(t)) {
                    runEnded = true;  // that base is read again, and drawn again if N
                    break;
                }
                ++next;
            }
        }
        for (int32_t leaving = w.Start(); !found.empty(); ++leaving) {
            ReportLeaving(found, leaving, passStart, rules.linker, out);
        }
        if (w.Start() == 0) break;
        passStart += w.Start();
    }
    return out;
}

// dustmasker's runs of N that it reports masked without reading them: those longer than
// `longRun` (the window as given, before the masker's range check) and those at either end,
// however short.
std::vector<DustInterval> NRunsLeftOut(std::string_view sequence, uint32_t longRun) {
    std::vector<DustInterval> runs;
    int32_t runStart = 0;
    uint32_t length = 0;
    for (size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i] == 'N' || sequence[i] == 'n') {
            if (length++ == 0) runStart = static_cast<int32_t>(i);
            continue;
        }
        if (length > 0 && (length > longRun || runStart == 0)) {
            runs.push_back(DustInterval{runStart, static_cast<int32_t>(i) - 1});
        }
        length = 0;
    }
    if (length > 0) {
        runs.push_back(DustInterval{runStart, static_cast<int32_t>(sequence.size()) - 1});
    }
    return runs;
}

void CheckLength(std::string_view sequence) {
    if (sequence.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::length_error("DUST: a sequence of 2^31 bases or more");
    }
}

}  // namespace

DustNBits::DustNBits()
    : state_{0xd53f1852, 0xdfc78b83, 0x4f256096, 0x0e643df7, 0x82c359bf, 0xc7794dfa, 0xd5e9ffaa,
             0x2c8cb64a, 0x2f07b334, 0xad5a7eb5, 0x96dc0cde, 0x6fc24589, 0xa5853646, 0xe71576e2,
             0x0dae30df, 0xb09ce711, 0x5e56ef87, 0x4b4b0082, 0x6f4f340e, 0xc5bb17e8, 0xd788d765,
             0x67498087, 0x9d7aba26, 0x261351d4, 0x411ee7ea, 0x0393a263, 0x2c5a5835, 0xc115fcd8,
             0x25e9132c, 0xd0c6e906, 0xc2bc5b2d, 0x6c065c98, 0x6e37bd55},
      lower_(12),
      upper_(32) {}

uint8_t DustNBits::Next() {
    const uint32_t sum = state_[static_cast<size_t>(upper_)] + state_[static_cast<size_t>(lower_)];
    state_[static_cast<size_t>(upper_)] = sum;
    --lower_;
    --upper_;
    // The two indexes never reach zero together (they are 20 apart, modulo 33).
    if (upper_ < 0) {
        upper_ = 32;
    } else if (lower_ < 0) {
        lower_ = 32;
    }
    return static_cast<uint8_t>((sum >> 1) & 3);  // the generator drops the lowest bit
}

std::vector<DustInterval> SymmetricDust(std::string_view sequence, int32_t first, int32_t last,
                                        int level, int window, int linker, DustNBits& nBits) {
    CheckLength(sequence);
    if (sequence.empty()) return {};
    // BLAST+'s own clamping of the range.
    const int64_t stop =
        std::min<int64_t>(std::max(last, 0), static_cast<int64_t>(sequence.size()) - 1);
    const int64_t start = std::min<int64_t>(std::max(first, 0), stop);
    return Dust(sequence, start, stop, MakeRules(level, window, linker), nBits);
}

std::vector<DustInterval> DustIntervals(std::string_view sequence, int level, int window,
                                        int linker) {
    CheckLength(sequence);
    if (sequence.empty()) return {};
    const Rules rules = MakeRules(level, window, linker);
    DustNBits nBits;  // dustmasker's masker is made anew for every record
    const int64_t lastBase = static_cast<int64_t>(sequence.size()) - 1;
    const std::vector<DustInterval> runs = NRunsLeftOut(sequence, static_cast<uint32_t>(window));
    if (runs.empty()) return Dust(sequence, 0, lastBase, rules, nBits);

    // dustmasker joins what it puts together only where one interval ends exactly `linker`
    // bases (as given, in unsigned arithmetic) before the next begins.
    const uint32_t join = static_cast<uint32_t>(linker);
    std::vector<DustInterval> out;
    const auto joinOrAdd = [&out, join](const DustInterval& next) {
        if (!out.empty() &&
            static_cast<uint32_t>(out.back().last) + join == static_cast<uint32_t>(next.first)) {
            out.back().last = next.last;
        } else {
            out.push_back(next);
        }
    };
    const auto addSegment = [&](int64_t first, int64_t last) {
        const std::vector<DustInterval> masked = Dust(sequence, first, last, rules, nBits);
        if (masked.empty()) return false;
        joinOrAdd(masked.front());
        out.insert(out.end(), masked.begin() + 1, masked.end());
        return true;
    };
    int64_t segmentStart = 0;
    for (const DustInterval& run : runs) {
        if (run.first > 0 && addSegment(segmentStart, run.first - 1)) {
            joinOrAdd(run);
        } else {
            out.push_back(run);
        }
        segmentStart = static_cast<int64_t>(run.last) + 1;
    }
    if (segmentStart <= lastBase) addSegment(segmentStart, lastBase);
    return out;
}

int32_t DustMaskedBases(std::string_view sequence, int level, int window, int linker) {
    int32_t masked = 0;
    for (const DustInterval& i : DustIntervals(sequence, level, window, linker)) {
        masked += i.last - i.first + 1;
    }
    return masked;
}

}  // namespace pembrask
