#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string>

#include "SearchResults.h"

namespace blastall {

// Reads the JSON document of blastn -outfmt 15. The database summary is filled from the
// search statistics only (counts); its title and date come from elsewhere.
class BlastJsonReader {
public:
    // Called once per search, in the order of the queries. `search` holds the engine, the
    // parameters and the database counts; its list of queries stays empty.
    using QueryHandler = std::function<void(const SearchResults& search, QueryResult& query)>;

    // Reads the document from `in` and hands each search over as soon as its part of the
    // document has been read, so that only one query's results are held at a time: a batch
    // of ten thousand queries is some 170 MB of JSON. Returns the number of searches.
    // Throws std::runtime_error when the text is not such a document.
    static size_t Read(std::istream& in, const QueryHandler& onQuery);

    // The whole document at once.
    static SearchResults Read(const std::string& json);
};

}  // namespace blastall
