#pragma once

// One job: a search of one or more probes with blastall on a worker thread of its own, each
// probe's report judged, and each outcome recorded. The three steps live apart: BlastSearch
// searches, ScanReport judges, RunRecorder records; the job only puts them in order.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pipeline/run/RunRecorder.h"

namespace pembrask {

struct RunSettings;
struct RunState;
class BlastSearch;

// What every job of a run shares.
struct JobServices {
    const RunSettings& settings;
    RunState& state;
    const BlastSearch& search;
    RunRecorder& recorder;
};

class SearchJob {
public:
    SearchJob(JobServices services, std::vector<JobProbe> probes, int32_t pass);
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

    // The title that names a probe in a query file of several records.
    static std::string QueryTitle(const ProbeRecord& record);

private:
    void Execute();
    // Judges one probe on its report (or its part of the report) and records it.
    void Judge(JobProbe& probe, std::string_view report);

    JobServices services_;
    std::vector<JobProbe> probes_;
    int32_t pass_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
};

}  // namespace pembrask
