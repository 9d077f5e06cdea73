#pragma once

// The genes a BLAST database's titles name, read from its header files.

#include <string>

#include "pipeline/judging/FirstHitGene.h"

namespace pembrask {

struct RunSettings;

// The genes named by the titles of the database a run with these settings searches. When its
// titles cannot be read, none, with why in `problem`.
GeneIndex GeneIndexOfDatabase(const RunSettings& settings, std::string& problem);

// The database a run with these settings searches, as blastall finds it: relative to its own
// folder, as a full path, or a bare name that BLAST+ looks for under $BLASTDB.
std::string SearchedDatabasePath(const RunSettings& settings);

// The same of a database at a path such as SearchedDatabasePath gives.
GeneIndex GeneIndexOfDatabaseAt(const std::string& database, std::string& problem);

// The file a run that keeps its probes' reports leaves among them, naming the database it
// searched (SearchedDatabasePath), so that a kept report is explained with the run's database.
constexpr const char* kKeptDatabaseFile = "run-database.txt";

}  // namespace pembrask
