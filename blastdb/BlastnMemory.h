#pragma once

#include <cstdint>

namespace pembrask::blastdb {

// How many queries one blastn call may search concatenated (50-mers, the legacy options)
// while its memory stays near 200 MB. blastn keeps something of every query it has searched
// in a call, and more of each against a larger database; measured with BLAST+ 2.12 (peak
// resident memory, one thread, tabular output):
//
//   queries               1      100     1,000    2,000    3,000    4,000
//   2.35 million letters  40 MB  51 MB   102 MB   156 MB   210 MB   274 MB
//   101 million letters   65 MB  109 MB  177 MB   249 MB
//
// Between 500 and 4,000 queries whatever the database: much of the growth is the hits kept,
// which the letters only stand for.
int32_t ConcatenatedQueriesPerCall(int64_t letters);

}  // namespace pembrask::blastdb
