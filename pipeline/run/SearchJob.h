#pragma once

// One job: a search of one or more probes with blastall on a worker thread of its own, and
// each probe's report judged. The steps live apart: BlastSearch searches, ScanReport judges,
// RunRecorder records; the job only puts them in order.
//
// A job of a run in passes records its probes itself, as their reports come: a gene has one
// probe out at a time then. A job of a run that searches ahead only judges: it keeps each
// probe's outcome for the controller, which records the probes of a gene in their order.

#include <atomic>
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
class BlastSearch;
class DatabaseFiles;
class KeptReports;

// What every job of a run shares.
struct JobServices {
    const RunSettings& settings;
    RunState& state;
    const BlastSearch& search;
    RunRecorder& recorder;
    const GeneIndex& genes;  // the genes the database's titles name (FirstHitGene.h)
    // Judging again: each probe's report is read from these, and nothing is searched.
    const KeptReports* keptReports = nullptr;
    // The database searched, and its identity when the run began (DatabaseFiles).
    const DatabaseFiles* database = nullptr;
    std::string databaseIdentity;
};

// What became of one probe of a job.
enum class SearchResult : uint8_t {
    NoReport,   // its search brought no report for it (or the job failed): search it again
    Judged,     // judged on its report; the outcome waits to be recorded
    Recorded,   // judged and recorded by the job
    Cancelled,  // its search was ended by a stop: it stays unjudged, and counts no search
    NoKeptReport,  // judging again, the probe has no kept report: it stays unjudged
};

struct JobResult {
    JobProbe probe;
    SearchResult result = SearchResult::NoReport;
    ScanOutcome outcome;  // when Judged
};

class SearchJob {
public:
    // recordHere: the job records each judged probe itself (a run in passes).
    SearchJob(JobServices services, std::vector<JobProbe> probes, bool recordHere);
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;
    ~SearchJob();

    // Runs the job on a new thread. The caller has raised ActiveWorkers; the job's end
    // lowers it again, also when the body fails. Throws std::system_error when no thread
    // can be started (nothing has happened then).
    void Start();
    // True once the end hook has run and the thread may be joined at once.
    bool Finished() const { return finished_; }
    void Join();
    // After Join: one result per probe, in the order they were given.
    std::vector<JobResult>& Results() { return results_; }

    // The title that names a probe in a query file of several records.
    static std::string QueryTitle(const ProbeRecord& record);

private:
    void Execute();
    // Judges one probe on its report (or its part of the report), and records it when the
    // job records.
    void Judge(JobResult& result, std::string_view report);
    // Probes still without a result count a search without a report.
    void CountNoReport();
    // Judging again: each probe on its kept report, without a search.
    void JudgeKeptReports(const std::vector<JobProbe>& probes);

    JobServices services_;
    std::vector<JobResult> results_;
    const bool recordHere_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
};

}  // namespace pembrask
