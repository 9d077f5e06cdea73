#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SearchResults.h"

// The pieces of the legacy blastn report text (the releases of 2.2.15 to 2.2.26), each a
// pure function so that tests can hold it against real legacy reports line by line.
namespace blastall::legacy {

// Thousands commas, but only for numbers above 10,000: legacy prints "(5116 letters)".
std::string WithCommas(int64_t n);

// Greedy word wrap. The first line is `firstPrefix` plus up to `firstWidth` characters of
// text (the prefix not counted); every further line is `indent` plus text, at most
// `width` characters in all. A word longer than the room left goes on a line of its own.
std::vector<std::string> Wrap(const std::string& text, const std::string& firstPrefix,
                              size_t firstWidth, const std::string& indent, size_t width);

// E-value as the score line and the one-line summaries show it ("0.0", "e-146", "3e-18",
// "0.040", "0.65", "1.6", "   10").
std::string Evalue(double e);

// " Score = 32.2 bits (16), Expect = 1.6" and its companions.
std::string ScoreLine(const Hsp& h);
std::string IdentitiesLine(const Hsp& h);
std::string StrandLine(const Hsp& h);

// Digits of the largest coordinate of the alignment: the width of every number field in
// its blocks, and the basis of the definition-line indent of the hit it starts.
int NumberWidth(const Hsp& h);

// The ">" line of a hit, wrapped as legacy wraps it for the number width of its first
// alignment, one string per line.
std::vector<std::string> DefinitionLines(const Hit& hit, int width);

// The text that names a hit: for a database without parsed ids the whole FASTA title
// (which starts with the FASTA id), else the id in legacy form and the title.
std::string HitName(const Definition& d);

// "N315_0011 N315_0011 hypothetical protein ...   99   9e-23" (no line end).
std::string SummaryLine(const Hit& hit);

// Legacy filters the query by replacing residues with 'n' before the search, so they show
// as 'n' and count as mismatches. BLAST+ shows them in lower case; this puts the 'n' back
// (ranges are 0-based, inclusive) and recounts the identities of an alignment they touch.
void MaskQuery(Hsp& h, const std::vector<std::pair<int64_t, int64_t>>& masked);

// The blocks of one alignment, 60 columns each, every line ended by '\n', with the empty
// line that follows each block.
std::string AlignmentBlocks(const Hsp& h);

}  // namespace blastall::legacy
