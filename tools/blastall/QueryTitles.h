#pragma once

#include <string>
#include <vector>

namespace blastall {

// The title lines of the records in a query file, in order, as typed after '>'. A file
// that does not start with '>' is one bare sequence, whose title is empty. Legacy prints
// these lines whole on "Query=", while BLAST+ splits off the first word as an id.
class QueryTitles {
public:
    static std::vector<std::string> fromText(const std::string& text);
    // False when the file cannot be read.
    static bool fromFile(const std::string& path, std::vector<std::string>& titles);
};

}  // namespace blastall
