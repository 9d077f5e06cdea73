#pragma once

#include <string>

#include "SearchResults.h"

namespace blastall {

// Writes legacy reports in the layout of the last legacy releases. A file of several queries
// gets one complete report per query, from the program line to the database statistics, one
// after another, as the releases before 2.2.15 wrote them (2.2.15 on wrote the statistics once,
// after the last query). So each query's part is exactly the report of a file holding that
// query alone, and a reader can cut the parts apart at their program lines.
class LegacyReportWriter {
public:
    LegacyReportWriter(int descriptions, int alignments)
        : descriptions_(descriptions), alignments_(alignments) {}

    // The reports of all the queries of `results`, one after another.
    std::string Write(const SearchResults& results) const;

    // The complete report of one query; of `search` only the engine, parameters and database
    // are read.
    std::string WriteQuery(const SearchResults& search, const QueryResult& query) const;

private:
    std::string Header(const SearchResults& search, const QueryResult& query) const;
    std::string Hits(const QueryResult& query) const;
    std::string Footer(const SearchResults& search, const QueryResult& query) const;

    int descriptions_;
    int alignments_;
};

}  // namespace blastall
