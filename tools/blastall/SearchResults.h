#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "blastdb/DatabaseHeader.h"

namespace blastall {

// One local alignment as BLAST+ reports it. Coordinates are 1-based; on a Minus subject
// strand hitFrom > hitTo. The aligned texts hold '-' for gaps; the subject text is already
// the strand that pairs with the query.
struct Hsp {
    double bitScore = 0;
    int64_t score = 0;
    double evalue = 0;
    int64_t identities = 0;
    int64_t alignLength = 0;
    int64_t gaps = 0;
    int64_t queryFrom = 0;
    int64_t queryTo = 0;
    int64_t hitFrom = 0;
    int64_t hitTo = 0;
    bool minusStrand = false;  // the strands of query and subject differ
    std::string querySeq;
    std::string hitSeq;
};

// One database sequence's definition: its id and title. For a database made without
// parsed ids the id is the internal "gnl|BL_ORD_ID|n" and the title is the whole FASTA line.
struct Definition {
    std::string id;
    std::string title;
};

struct Hit {
    std::vector<Definition> definitions;  // more than one for merged (non-redundant) entries
    int64_t length = 0;
    std::vector<Hsp> hsps;
};

struct QueryResult {
    std::string title;  // the FASTA title line as typed; empty for a bare sequence
    int64_t length = 0;
    std::vector<std::pair<int64_t, int64_t>>
        masked;  // 0-based inclusive ranges of filtered residues
    std::vector<Hit> hits;
    // What blastn says of the search besides its results ("No hits found", or a warning such
    // as statistics it could not compute for the scoring asked for).
    std::string message;
    // Search statistics for the footer.
    int64_t hspLengthAdjustment = 0;
    double effectiveSpace = 0;
    double lambda = 0;
    double kappa = 0;
    double entropy = 0;
};

using pembrask::blastdb::DatabaseSummary;

struct SearchParameters {
    int reward = 1;
    int penalty = -3;
    int gapOpen = 5;
    int gapExtend = 2;
};

struct SearchResults {
    std::string engineVersion;  // e.g. "BLASTN 2.12.0+"
    SearchParameters parameters;
    DatabaseSummary database;
    std::vector<QueryResult> queries;
};

}  // namespace blastall
