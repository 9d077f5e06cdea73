#pragma once

// The recording step of a job: what a judged probe changes in the run. The counters, the
// tree's display states, the line in the passed-probe or failed-gene file, the probe's
// record, and the gene table entry that decides what the next pass tries for the gene.

#include <cstdint>
#include <mutex>
#include <vector>

namespace pembrask {

struct RunSettings;
struct RunState;
struct PreparedRun;
struct ProbeRecord;
struct GeneEntry;
struct ProbeEntry;
struct NodeMark;
struct ScanOutcome;
class GeneTable;
class ResultTree;
class RunObserver;

// One probe as a job holds it. The table entries may be freed by the recording; the marks
// and the record live on with the tree and the run.
struct JobProbe {
    GeneEntry* gene = nullptr;
    ProbeEntry* probe = nullptr;
    NodeMark* geneMark = nullptr;
    NodeMark* probeMark = nullptr;
    ProbeRecord* record = nullptr;
};

class RunRecorder {
public:
    RunRecorder(const RunSettings& settings, GeneTable& table, ResultTree& tree,
                PreparedRun& prepared, std::recursive_mutex& outputLock, RunState& state,
                RunObserver& observer);

    // The probes of one search turn to running together.
    void MarkRunning(const std::vector<JobProbe>& probes);

    // Records a judged probe: a pass or a failure as the outcome says (an unreadable report
    // is a failure). Clears probe.gene and probe.probe, whose entries may be freed.
    void Record(JobProbe& probe, const ScanOutcome& outcome, int32_t loop);

private:
    void RecordPass(JobProbe& probe);
    void RecordFailure(JobProbe& probe);
    // Copies the probe's input line into the passed-probe file, with the hit summary column
    // when "Summary" is on (left empty for a gene that failed).
    void WriteProbeLine(const ProbeEntry& probe, const ProbeRecord& record, bool withHitName);
    void WriteFailedGene(const GeneEntry& gene);
    void ReportCounts();

    const RunSettings& settings_;
    GeneTable& table_;
    ResultTree& tree_;
    PreparedRun& prepared_;
    std::recursive_mutex& OutputLock;  // one read of the input copy plus one output write
    RunState& state_;
    RunObserver& observer_;
};

}  // namespace pembrask
