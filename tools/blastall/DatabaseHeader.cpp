/*
 * Fills a DatabaseSummary with a BLAST database's title and date. describe tries each path
 * databaseCandidates yields, taking the title and date from a .nin index or else the TITLE line of
 * a .nal alias. When nothing is found or parsing fails, the title stays the database name.
 */
#include "DatabaseHeader.h"

#include <cstdint>
#include <sstream>

#include "DatabaseIndexCursor.h"

namespace blastall {

namespace {

bool parseAlias(const std::string& bytes, DatabaseSummary& summary) {
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "TITLE ") == 0) {
            summary.title = line.substr(6);
            while (!summary.title.empty() &&
                   (summary.title.back() == '\r' || summary.title.back() == ' '))
                summary.title.pop_back();
            // Only the first TITLE line counts; trailing carriage returns and spaces are trimmed.
            return true;
        }
    }
    return false;
}

}  // namespace

bool DatabaseHeader::parseIndex(const std::string& bytes, DatabaseSummary& summary) {
    DatabaseIndexCursor c(bytes);
    uint32_t version = 0, type = 0, volume = 0, oids = 0;
    std::string title, lmdb, date;
    uint64_t letters = 0;
    // Only formats 4 and 5 are read. Format 5 adds a volume number and an LMDB name, which are
    // read past.
    if (!c.uint32(version) || (version != 4 && version != 5) || !c.uint32(type)) return false;
    if (version == 5 && !c.uint32(volume)) return false;
    if (!c.text(title) || (version == 5 && !c.text(lmdb)) || !c.text(date)) return false;
    // The count and total length are only checked for presence. summary changes only after every
    // field has been read.
    if (!c.uint32(oids) || !c.uint64LittleEndian(letters)) return false;
    summary.title = title;
    summary.date = date;
    return true;
}

void DatabaseHeader::describe(const std::string& database, DatabaseSummary& summary) {
    summary.title = database;
    std::string bytes;
    for (const std::string& base : databaseCandidates(database)) {
        if (readDatabaseFile(base + ".nin", bytes)) {
            parseIndex(bytes, summary);
            return;
        }
        if (readDatabaseFile(base + ".nal", bytes)) {
            parseAlias(bytes, summary);
            return;
        }
    }
}

}  // namespace blastall
