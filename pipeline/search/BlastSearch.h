#pragma once

// The search step of a job: the query file, the blastall call in the BLAST folder, the wait,
// and the report read back into memory. Nothing here judges or records.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pembrask {

struct RunSettings;

// The directory part of the blastall location: up to and including its last "/", the last
// character itself never counting, so "tools/BLAST/" gives "tools/".
std::string BlastDirectory(const std::string& blastLocation);

// The database path as seen from the blastall directory (both taken against the current
// directory, with their links resolved); unchanged when the directory is empty.
std::string DatabaseArgument(const std::string& blastDirectory, const std::string& database);

// The pieces of the blastall call that follow from the settings.
struct BlastCall {
    std::string directory;         // where blastall lies, with its final "/"; may be empty
    std::string databaseArgument;  // the database path relative to that directory
    std::vector<std::string> Arguments(const std::string& jobNumber, bool dualProcessor) const;
};

// One probe of a search. A search of one probe writes the bare sequence, as legacy blastall
// expects; a search of several writes FASTA records titled so that each part of the report
// can be told apart.
struct SearchQuery {
    std::string title;
    std::string sequence;
};

struct SearchOutcome {
    bool gotReport = false;
    std::string report;         // the whole report, when there is one
    bool childStarted = false;  // blastall could be started
    bool cancelled = false;     // ended by the caller's cancel flag: nothing went wrong
    std::string missingReason;  // why there is no report, for the user
};

class BlastSearch {
public:
    // runTag names the run's jobs when the searches go to a cluster.
    explicit BlastSearch(const RunSettings& settings, std::string runTag = "");
    // Removes the searches' private folder.
    ~BlastSearch();
    BlastSearch(const BlastSearch&) = delete;
    BlastSearch& operator=(const BlastSearch&) = delete;

    // Writes the query file, runs blastall on it in the BLAST folder and waits for it without
    // a time limit, reads its report and deletes both files. The report counts only when
    // blastall exited with status 0 and the report is whole; else the outcome says why there
    // is none. The files lie in a folder of this object's own inside the BLAST folder (which
    // may be shared with other users, as on a cluster): ".pembrask-XXXXXX", of a name no one
    // can foresee, made at the first search, which only this user may enter, and each file is
    // made new there (never through a link). They are named after the run's tag and
    // jobNumber, which is unique among the run's searches alive. queryWritten runs once the
    // query file is in place. Raising
    // *cancel ends the child at once; the outcome then has no report and says cancelled.
    // onStall hears when a search on this machine stops making progress (ChildOptions), and
    // with an empty text when it goes on again.
    SearchOutcome Run(const std::vector<SearchQuery>& queries, const std::string& jobNumber,
                      int niceIncrement, const std::function<void()>& queryWritten = {},
                      const std::atomic<bool>* cancel = nullptr,
                      const std::function<void(const std::string&)>& onStall = {}) const;

    // The query file's content: the bare sequence for one query, FASTA records for several.
    static std::string QueryFileText(const std::vector<SearchQuery>& queries);

    // Removes the private folder of the searches with what is left in it; the next search
    // makes another. Call when no search is alive.
    void RemoveFolder();

    // The tag that names the run's jobs on a cluster.
    const std::string& RunTag() const { return runTag_; }

private:
    // The private folder, relative to the BLAST folder and with its final "/": made at the
    // first call. Empty, with why in error, when it cannot be made.
    std::string Folder(std::string& error) const;

    const RunSettings& settings_;
    BlastCall call_;
    const std::string runTag_;
    mutable std::mutex folderLock_;
    mutable std::string folder_;
};

}  // namespace pembrask
