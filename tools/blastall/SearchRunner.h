#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "LegacyOptions.h"
#include "QueryFile.h"
#include "SearchError.h"
#include "SearchResults.h"

namespace blastall {

// Runs BLAST+ blastn over the records of a query file and writes the legacy report of each
// record as soon as blastn's results for it have been read.
//
// Each record is searched on its own, as legacy blastall searched a file of several queries:
// blastn runs with BATCH_SIZE=1, which gives results identical to one blastn call per record.
// By default BLAST+ would search the records of a batch as one concatenated query, and its
// quick ungapped extension then runs across the boundaries into the neighbouring query:
// some 6% of 50-mers gain weak hits that depend on their neighbours (FastPathRunner makes use
// of the concatenated search where it can show that this does not happen).
class SearchRunner {
public:
    // blastn keeps some memory for every query it has reported in JSON (about 15 KB each
    // here), so a large file goes to several blastn calls, this many records each.
    static constexpr size_t kRecordsPerCall = 1000;

    SearchRunner(std::string blastn, LegacyOptions options, size_t recordsPerCall = kRecordsPerCall)
        : blastn_(std::move(blastn)),
          options_(std::move(options)),
          recordsPerCall_(recordsPerCall) {}

    // Throws SearchError when blastn cannot be run, fails, or gives results that cannot be
    // read or do not match the records.
    void Run(const std::vector<QueryRecord>& records, std::ostream& report) const;

    // Searches each record records[i], i in `which` (ascending), on its own and hands its
    // results over in that order, with i; `search` holds the engine, parameters and database
    // counts blastn reported. The query's title is the record's, as typed. Throws as Run().
    using QueryHandler =
        std::function<void(size_t record, const SearchResults& search, QueryResult& query)>;
    void SearchAlone(const std::vector<QueryRecord>& records, const std::vector<size_t>& which,
                     const QueryHandler& onQuery) const;

private:
    void SearchCall(const std::vector<QueryRecord>& records, const std::vector<size_t>& which,
                    size_t first, size_t count, const QueryHandler& onQuery) const;

    std::string blastn_;
    LegacyOptions options_;
    size_t recordsPerCall_;
};

}  // namespace blastall
