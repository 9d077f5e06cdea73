#pragma once

#include <cstdint>
#include <string>

namespace pembrask::blastdb {

// What a search report says of its database: the title and date from the index or alias file,
// the counts from the search.
struct DatabaseSummary {
    std::string title;
    std::string date;  // "Dec 12, 2026  9:32 PM"; empty when unknown
    int64_t sequences = 0;
    int64_t letters = 0;
};

// Reads the title and date of a nucleotide database from its index file (.nin, format 4 or 5)
// or its alias file (.nal) directly: asking blastdbcmd would start a second program per call.
class DatabaseHeader {
public:
    // Fills title and date of `summary` when the database named as blastn was given it
    // (relative to the working directory, else under $BLASTDB) can be read; otherwise the
    // title stays the name as given and the date stays empty. Counts are left alone.
    static void Describe(const std::string& database, DatabaseSummary& summary);

    // Takes the title and date from the bytes of an index file (DatabaseIndex reads its header);
    // false, and `summary` left alone, when they are not one.
    static bool ParseIndex(const std::string& bytes, DatabaseSummary& summary);
};

}  // namespace pembrask::blastdb
