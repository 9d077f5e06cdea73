#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "SearchResults.h"

namespace blastall {

// One alignment of blastn's tabular output in the layout kFormat asks for.
struct TabularRow {
    size_t query = 0;           // from the query id "q<n>"
    int64_t subjectLength = 0;  // of the whole database sequence
    Hsp hsp;                    // all but bit score and e-value, which blastn rounds here
    std::string title;          // the subject's title
};

// Reads the tabular output (-outfmt 6) of the fast path's concatenated search. Tabular
// output costs blastn far less than JSON; what it lacks (exact bit scores and e-values, the
// statistics, the filtered ranges) the fast path computes or rules out itself.
class TabularReader {
public:
    // The -outfmt value: raw score and counts, both ranges, both aligned rows, and the title
    // last, so that a title with a tab in it is still read whole.
    static const char* const kFormat;

    // The query id the fast path gives the n-th query of a search ("q<n>").
    static std::string QueryId(size_t n);

    // Calls onQuery once per query that has alignments, in the order of the output, with its
    // rows in order. Throws std::runtime_error when a line is not such a row or the rows of a
    // query are not together.
    using QueryHandler = std::function<void(size_t query, std::vector<TabularRow>& rows)>;
    static void Read(std::istream& in, const QueryHandler& onQuery);

    // One line; false when it is not a row of kFormat.
    static bool Parse(const std::string& line, TabularRow& row);
};

}  // namespace blastall
