#pragma once

// The recording step of a job: what a judged probe changes in the run. The counters, the
// tree's display states, the line in the passed-probe or failed-gene file with the probe's
// row in the results table, the probe's record, and the gene table entry that decides what
// the next pass tries for the gene.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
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
class RunJournal;
class RunObserver;

// Which output file a recorded probe adds a line to.
enum class OutputLine { None, Passed, Failed };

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
                PreparedRun& prepared, std::recursive_mutex& outputLock, RunJournal& journal,
                RunState& state, RunObserver& observer, std::string keepReports);

    // The probes of one search turn to running together.
    void MarkRunning(const std::vector<JobProbe>& probes);

    // Keeps a probe's report (its own part of it) in the folder for kept reports, if any.
    void KeepReport(const JobProbe& probe, std::string_view report);

    // Records a judged probe: a pass or a failure as the outcome says (an unreadable report
    // is a failure). Clears probe.gene and probe.probe, whose entries may be freed.
    void Record(JobProbe& probe, const ScanOutcome& outcome, int32_t loop);

    // Records a probe as a journal row says an earlier run judged it, changing everything
    // Record changes but the output files and the journal, whose lines are there already.
    // Returns the file its line went to.
    OutputLine Replay(JobProbe& probe, const ProbeRecord& judged);

private:
    // The recording itself, from the outcome in the probe's record; writes the output line and
    // the journal row only when write is set.
    OutputLine Apply(JobProbe& probe, bool write);
    // The line the probe adds to an output file, if any: its input line, with the hit
    // summary column when "Summary" is on (left empty for a gene that failed), or the
    // name of a failed gene.
    std::string ProbeLine(const ProbeEntry& probe, const ProbeRecord& record, bool withHitName);
    // Writes the line and the probe's row of the results table in one holding of OutputLock,
    // so that a line in an output file without its row can only be the file's last.
    void Write(const ProbeRecord& record, const std::string& line, bool failedFile);
    void ReportCounts();

    const RunSettings& settings_;
    GeneTable& table_;
    ResultTree& tree_;
    PreparedRun& prepared_;
    std::recursive_mutex& OutputLock;  // the input copy, the output files, the journal
    RunJournal& journal_;
    RunState& state_;
    RunObserver& observer_;
    const std::string keepReports_;
};

}  // namespace pembrask
