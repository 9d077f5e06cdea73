#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FastPathChecker.h"
#include "LegacyOptions.h"
#include "QueryFile.h"
#include "SearchResults.h"
#include "SearchRunner.h"
#include "SearchStatistics.h"
#include "TabularReader.h"
#include "blastdb/DatabaseDeflines.h"
#include "blastdb/DatabaseSequences.h"

namespace blastall {

// The fast path: the records searched as one concatenated query (BLAST+'s default), which
// costs blastn a fraction of searching them one at a time, then every query whose results
// could differ from a search of its own searched again alone (BATCH_SIZE=1), and all reports
// written in the records' order. The reports are the ones SearchRunner writes, byte for byte.
//
// The concatenated search writes tabular output, several times cheaper for blastn than JSON;
// the rest of a report comes from here: the Karlin-Altschul values, effective lengths, bit
// scores and e-values computed as BLAST+ computes them (SearchStatistics), titles and ordinal
// ids from the database's headers (DatabaseDeflines). A query goes to the search alone when
// FastPathChecker flags it, and without trying when it holds anything but A, C, G and T, when
// DUST masks all of it (a query masked in part is searched concatenated: the filter is
// replayed, base/DustMask, and its masked bases read as blastn reads them), or when a value of
// its report cannot be decided.
// Alignments the checker shows to be its neighbour's doing alone are taken out of its report.
// FastPathGuard decides beforehand whether the fast path applies to the search at all.
class FastPathRunner {
public:
    // Records of the file taken together: their concatenated searches first, then one blastn
    // call for those of them searched alone, which saves a blastn start for each concatenated
    // call; the group's results are held until its reports are written.
    static constexpr size_t kRecordsPerGroup = 5000;

    struct Tally {
        size_t queries = 0;       // records
        size_t concatenated = 0;  // searched in the concatenated search
        size_t ineligible = 0;    // searched alone without trying the concatenated search
        size_t flagged = 0;       // searched concatenated, then alone again
        size_t trimmed = 0;       // of the concatenated ones, with an alignment taken out
    };
    // Told of each query searched alone, with the reason.
    using AloneHandler = std::function<void(const std::string& title, const std::string& why)>;

    // Opens the database's files the fast path reads. Returns null and says why in `refusal`
    // when they cannot be read or name their sequences other than by ordinal id (a database
    // made with -parse_seqids). A concatenated search takes up to `recordsPerCall` records;
    // 0 takes as many as blastn searches in the memory it is given
    // (blastdb::ConcatenatedQueriesPerCall).
    static std::unique_ptr<FastPathRunner> Open(const std::string& blastn,
                                                const LegacyOptions& options,
                                                std::string engineVersion, std::string& refusal,
                                                size_t recordsPerCall = 0);

    // Throws SearchError as SearchRunner::Run does.
    Tally Run(const std::vector<QueryRecord>& records, std::ostream& report,
              const AloneHandler& onAlone = {}) const;

private:
    FastPathRunner(const std::string& blastn, const LegacyOptions& options,
                   std::string engineVersion, size_t recordsPerCall);

    // One record of the group being searched.
    struct Query;
    void RunGroup(const std::vector<QueryRecord>& records, size_t first, size_t count,
                  std::ostream& report, Tally& tally, const AloneHandler& onAlone) const;
    void Eligibility(const QueryRecord& record, Query& q) const;
    // Searches group[first, first + count) concatenated.
    void SearchConcatenated(std::vector<Query>& group, size_t first, size_t count) const;
    void Assemble(Query& q, std::vector<TabularRow>& rows) const;
    void Check(Query& q) const;

    std::string blastn_;
    LegacyOptions options_;
    size_t recordsPerCall_;
    SearchRunner alone_;
    FastPathChecker checker_;
    SearchResults context_;  // engine, parameters and database of the fast path's reports
    std::unique_ptr<pembrask::blastdb::DatabaseSequences> sequences_;
    std::unique_ptr<pembrask::blastdb::DatabaseDeflines> deflines_;
    std::unique_ptr<SearchStatistics> statistics_;
};

}  // namespace blastall
