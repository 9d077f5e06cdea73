/*
 * Fills a search report's database title and date from its alias or index file. Describe tries
 * each candidate path in turn and stops at the first one that has a .nal or a .nin. An alias gives
 * its TITLE line, and also the date of its volume when it lists exactly one. An index gives both
 * title and date through a header-only DatabaseIndex parse.
 */
#include "blastdb/DatabaseHeader.h"

#include <exception>
#include <sstream>
#include <vector>

#include "blastdb/DatabaseIndexCursor.h"
#include "blastdb/DatabaseVolume.h"

namespace pembrask::blastdb {

namespace {

// Takes the first TITLE line, dropping trailing carriage returns and spaces. Returns false,
// leaving the title as it was, when there is none.
bool ParseAlias(const std::string& bytes, DatabaseSummary& summary) {
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "TITLE ") == 0) {
            summary.title = line.substr(6);
            while (!summary.title.empty() &&
                   (summary.title.back() == '\r' || summary.title.back() == ' ')) {
                summary.title.pop_back();
            }
            return true;
        }
    }
    return false;
}

}  // namespace

bool DatabaseHeader::ParseIndex(const std::string& bytes, DatabaseSummary& summary) {
    DatabaseIndex index;
    if (!DatabaseIndex::Parse(bytes, DatabaseIndex::Extent::kHeader, index)) {
        return false;
    }
    summary.title = index.title;
    summary.date = index.date;
    return true;
}

void DatabaseHeader::Describe(const std::string& database, DatabaseSummary& summary) {
    // Preset so that a database that cannot be found, or an alias without TITLE, reports the name
    // as given.
    summary.title = database;
    std::string bytes;
    // An alias comes first, as BLAST+ takes it first when both are there.
    for (const std::string& base : DatabaseCandidates(database)) {
        if (ReadDatabaseFile(base + ".nal", bytes)) {
            ParseAlias(bytes, summary);
            // The date of an alias of one volume (makedb's) is its volume's.
            try {
                const std::vector<DatabaseVolume> volumes = DatabaseVolume::Open(database);
                if (volumes.size() == 1) summary.date = volumes.front().date;
            } catch (const std::exception&) {
            }
            return;
        }
        if (ReadDatabaseFile(base + ".nin", bytes)) {
            ParseIndex(bytes, summary);
            return;
        }
    }
}

}  // namespace pembrask::blastdb
