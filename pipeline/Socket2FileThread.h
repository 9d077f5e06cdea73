#pragma once

// One job: one probe searched with blastall on a worker thread of its own, its report
// judged, and the outcome recorded in the counters, the tree, the output files and the gene
// table.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace pembrask {

struct RunState;
struct GeneEntry;
struct ProbeEntry;

// The pieces of the blastall call that follow from the settings.
struct BlastCall {
    std::string directory;         // where blastall lies, with its final "/"; may be empty
    std::string databaseArgument;  // the database path relative to that directory
    std::vector<std::string> Arguments(const std::string& jobNumber, bool dualProcessor) const;
};

// The directory part of the blastall location: up to and including its last "/", the last
// character itself never counting, so "tools/BLAST/" gives "tools/".
std::string BlastDirectory(const std::string& blastLocation);

// The database path as seen from the blastall directory (both taken against the current
// directory); unchanged when the directory is empty.
std::string DatabaseArgument(const std::string& blastDirectory, const std::string& database);

class TMyThread {
public:
    TMyThread(RunState& state, GeneEntry* gene, ProbeEntry* probe, int32_t loop);
    TMyThread(const TMyThread&) = delete;
    TMyThread& operator=(const TMyThread&) = delete;
    ~TMyThread();

    // Runs the job on a new thread. The caller has raised ActiveWorkers.
    void Start();
    // True once the thread has lowered ActiveWorkers and may be joined at once.
    bool Finished() const { return finished_; }
    void Join();

    std::string HitSummary;

private:
    void Execute();
    bool ScanAndRecord(const std::string& reportText);
    void RecordPass();
    void RecordFailure();
    void WriteProbeLine(bool withHitName);

    RunState& state_;
    GeneEntry* gene_;
    ProbeEntry* probe_;
    int32_t loop_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
};

}  // namespace pembrask
