#pragma once

#include <string>
#include <vector>

namespace blastall {

// One record of a query file: its title line as typed after '>' (legacy prints it whole on
// "Query=", while BLAST+ splits off the first word as an id) and its text, title line
// included, as it stands in the file.
struct QueryRecord {
    std::string title;
    std::string text;
};

// The records of a query file, in order. A file that does not start with '>' is one bare
// sequence, whose title is empty; a file of nothing but white space has no record.
class QueryFile {
public:
    static std::vector<QueryRecord> Split(const std::string& text);
    // False when the file cannot be read.
    static bool Read(const std::string& path, std::string& text);
};

}  // namespace blastall
