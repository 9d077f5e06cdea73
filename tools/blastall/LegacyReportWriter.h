#pragma once

#include <string>

#include "SearchResults.h"

namespace blastall {

// Writes the whole legacy report: per query the program line, reference, "Query=",
// "Database:", the search line and its results; the database report and statistics once,
// after the last query, as the releases of 2.2.15 to 2.2.26 did.
class LegacyReportWriter {
public:
    LegacyReportWriter(int descriptions, int alignments)
        : descriptions_(descriptions), alignments_(alignments) {}

    std::string write(const SearchResults& results) const;

private:
    std::string header(const SearchResults& results, const QueryResult& query) const;
    std::string hits(const QueryResult& query) const;
    std::string footer(const SearchResults& results) const;

    int descriptions_;
    int alignments_;
};

}  // namespace blastall
