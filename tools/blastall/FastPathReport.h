#pragma once

#include <string>
#include <vector>

#include "FastPathChecker.h"
#include "SearchResults.h"
#include "blastdb/DatabaseSequences.h"

namespace blastall {

// The checker's view of one query of a concatenated blastn search, and the check itself with
// subject bases read from the database by ordinal id.
class FastPathReport {
public:
    struct Query {
        FastPathQuery query;
        std::vector<FastPathHsp> hsps;    // subjects named by ordinal id
        bool subjectsByOrdinalId = true;  // false when a hit id is not "gnl|BL_ORD_ID|n"
    };

    // `result` is one query's results as BlastJsonReader reads them; `sequence` the query as
    // searched.
    static Query Read(const QueryResult& result, const std::string& sequence);

    // Takes these alignments out of `result` (numbered from 0 in the order of its hits and
    // their alignments, as Read() and the checker number them; ascending), and the hits left
    // without one.
    static void TakeOut(QueryResult& result, const std::vector<size_t>& alignments);

    // The verdict, reading the bases the checker asks for from `database`. A query whose hits
    // name subjects by accession instead of ordinal id is sent to be searched alone.
    static FastPathVerdict Check(const FastPathChecker& checker, const Query& query,
                                 pembrask::blastdb::DatabaseSequences& database);
};

}  // namespace blastall
