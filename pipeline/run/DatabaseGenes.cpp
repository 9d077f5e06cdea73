/*
 * Finds the database a run searches and builds a GeneIndex from every title in its header files.
 * When the titles cannot be read, the failure comes back as text in `problem` with an empty index,
 * not as an exception.
 */
#include "pipeline/run/DatabaseGenes.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "base/Errors.h"
#include "blastdb/DatabaseDeflines.h"
#include "pipeline/run/RunChecks.h"

namespace pembrask {

std::string SearchedDatabasePath(const RunSettings& settings) {
    std::string database = SearchedDatabase(settings);
    // Only a name with a slash becomes a normalized full path; a bare name stays bare, for BLAST+
    // to look up under $BLASTDB.
    if (database.find('/') != std::string::npos) {
        database = std::filesystem::path(FullPath(database)).lexically_normal().string();
    }
    return database;
}

GeneIndex GeneIndexOfDatabase(const RunSettings& settings, std::string& problem) {
    return GeneIndexOfDatabaseAt(SearchedDatabasePath(settings), problem);
}

GeneIndex GeneIndexOfDatabaseAt(const std::string& database, std::string& problem) {
    try {
        const blastdb::DatabaseDeflines deflines(database);
        std::vector<std::string> titles;
        titles.reserve(static_cast<size_t>(deflines.Count()));
        for (int64_t oid = 0; oid < deflines.Count(); ++oid) titles.push_back(deflines.Title(oid));
        // Cleared on success, so a message left from an earlier call never outlives a read that
        // worked.
        problem.clear();
        return GeneIndex(titles);
    } catch (const std::exception& e) {
        problem = "the titles of the database \"" + database + "\" cannot be read (" + e.what() +
                  ")";
        return GeneIndex();
    }
}

}  // namespace pembrask
