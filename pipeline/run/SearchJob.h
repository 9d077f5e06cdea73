#pragma once

// One job: a search of one or more probes on a worker thread of its own, and each probe's
// report judged there. The job neither records nor tells an observer anything: it keeps each
// probe's outcome for the run's controller, which records the probes of every gene in their
// order, and it leaves what the controller should pass on (the search began, it stalled) with
// the run's state.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pipeline/judging/ReportScanner.h"
#include "pipeline/run/RunRecorder.h"

namespace pembrask {

struct RunSettings;
struct RunState;
class SearchSource;
class DatabaseFiles;

// What every job of a run shares.
struct JobServices {
    const RunSettings& settings;
    RunState& state;
    const SearchSource& source;
    const GeneIndex& genes;    // the genes the database's titles name (FirstHitGene.h)
    std::string keepReports;   // the folder that keeps every judged probe's report; "" for none
    // The database searched, and its identity when the run began (DatabaseFiles): a report
    // counts only while it is still that. None when judging again from kept reports.
    const DatabaseFiles* database = nullptr;
    std::string databaseIdentity;
};

// What became of one probe of a job.
enum class SearchResult : uint8_t {
    NoReport,      // its search brought no report for it (or the job failed): search it again
    Judged,        // judged on its report; the outcome waits to be recorded
    Cancelled,     // its search was ended by a stop: it stays unjudged, and counts no search
    NoKeptReport,  // judging again, the probe has no kept report: it stays unjudged
};

struct JobResult {
    JobProbe probe;
    SearchResult result = SearchResult::NoReport;
    ScanOutcome outcome;  // when Judged
    std::string why;      // when NoKeptReport
};

class SearchJob {
public:
    SearchJob(JobServices services, std::vector<JobProbe> probes);
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;
    ~SearchJob();

    // Runs the job on a new thread. The caller has raised ActiveWorkers and Searching; the
    // end of the job's search lowers Searching, the job's end ActiveWorkers, also when the
    // body fails. Throws std::system_error when no thread can be started (nothing has
    // happened then).
    void Start();
    // The probes it searches.
    int32_t Size() const { return static_cast<int32_t>(results_.size()); }
    // When Start was called.
    std::chrono::steady_clock::time_point Started() const { return started_; }
    // True once its search has ended; then SearchSeconds says how long it took.
    bool Searched() const { return searched_; }
    double SearchSeconds() const { return searchSeconds_; }
    // True once the job has ended and its thread may be joined at once.
    bool Finished() const { return finished_; }
    void Join();
    // After Join: one result per probe, in the order they were given.
    std::vector<JobResult>& Results() { return results_; }
    // After Join: why its probes without a report have none.
    const std::string& MissingReason() const { return missingReason_; }
    // After Join: what must stop the run (a kept report that cannot be written, the database
    // made again under the search); empty when nothing.
    const std::string& FatalError() const { return fatalError_; }

private:
    void Execute();
    // Frees the job's slot of "Concurrent Searches".
    void EndSearch();

    JobServices services_;
    std::vector<JobResult> results_;
    std::string missingReason_;
    std::string fatalError_;
    std::thread thread_;
    std::chrono::steady_clock::time_point started_;
    double searchSeconds_ = 0;  // written before searched_ is raised
    std::atomic<bool> searched_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace pembrask
