#pragma once

// The symmetric DUST low-complexity filter of BLAST+ (dustmasker, and blastn's "-dust level
// window linker"), reproduced to the base: a probe that found no alignment can be told how
// much of it the filter hid, and blastn's query masking can be replayed.
//
// A sequence is read as BLAST+ holds a FASTA record after its reader: upper and lower case
// alike, U as T, N as two pseudo-random bits (DustNBits), and every other byte (the IUPAC
// ambiguity codes) as A, each holding its position. BLAST+'s reader drops the bytes that are
// no nucleotide code at all (digits, blanks, '*', X), which moves the positions after them;
// callers pass nucleotide codes only.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pembrask {

struct DustInterval {
    int32_t first;  // 0-based, inclusive
    int32_t last;   // inclusive
};
inline bool operator==(const DustInterval& a, const DustInterval& b) {
    return a.first == b.first && a.last == b.last;
}

// BLAST+'s defaults. The masker replaces a value outside level 2..64, window 8..64 or linker
// 1..32 by its default, as BLAST+ does, rather than refusing it.
constexpr int kDustLevel = 20;
constexpr int kDustWindow = 64;
constexpr int kDustLinker = 1;

// What `dustmasker -level L -window W -linker K` reports for one FASTA record: the masker
// run between the runs of N longer than W and those at either end, which are reported masked
// themselves. The intervals come in order and do not overlap.
std::vector<DustInterval> DustIntervals(std::string_view sequence, int level = kDustLevel,
                                        int window = kDustWindow, int linker = kDustLinker);

// The number of bases inside DustIntervals(sequence, ...).
int32_t DustMaskedBases(std::string_view sequence, int level = kDustLevel, int window = kDustWindow,
                        int linker = kDustLinker);

// The bits BLAST+'s masker reads an N as: its toolkit's lagged Fibonacci generator (lags 33
// and 13) from the fixed start state. Each masker object of BLAST+ has one of its own;
// dustmasker makes a masker for every record, and every N read, again on a rescan too, draws.
class DustNBits {
public:
    DustNBits();
    uint8_t Next();

private:
    std::array<uint32_t, 33> state_;
    int lower_;  // the lag-13 index
    int upper_;  // the lag-33 index, where the sum is stored
};

// The masker alone over bases first..last of `sequence`, without dustmasker's cutting at runs
// of N: intervals in whole-sequence positions, merged only among themselves. blastn's -dust
// runs it over each whole query with a masker of its own, so a fresh DustNBits; the fast path
// of tools/blastall replays blastn's query masking so (compared with what blastn reports in
// tests/blastall, for queries of A, C, G and T).
std::vector<DustInterval> SymmetricDust(std::string_view sequence, int32_t first, int32_t last,
                                        int level, int window, int linker, DustNBits& nBits);

}  // namespace pembrask
