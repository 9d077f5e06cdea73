#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LegacyOptions.h"
#include "QueryFile.h"
#include "SearchResults.h"

namespace blastall {

// A search that failed, with the one line that says why and the exit status to end with.
class SearchError : public std::runtime_error {
public:
    SearchError(const std::string& why, int status) : std::runtime_error(why), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Runs BLAST+ blastn over the records of a query file and writes the legacy report of each
// record as soon as blastn's results for it have been read.
//
// Each record is searched on its own, as legacy blastall searched a file of several queries:
// blastn runs with BATCH_SIZE=1, which gives results identical to one blastn call per record.
// By default BLAST+ would search the records of a batch as one concatenated query, and its
// quick ungapped extension then runs across the boundaries into the neighbouring query:
// some 6% of 50-mers gain weak hits that depend on their neighbours.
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
    void run(const std::vector<QueryRecord>& records, std::ostream& report) const;

private:
    void runCall(const std::vector<QueryRecord>& records, size_t first, size_t count,
                 const DatabaseSummary& database, std::ostream& report) const;

    std::string blastn_;
    LegacyOptions options_;
    size_t recordsPerCall_;
};

}  // namespace blastall
