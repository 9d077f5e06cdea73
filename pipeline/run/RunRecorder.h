#pragma once

// What a judged probe changes in a run: the gene counters, the line in the passed-probe or
// failed-gene file with the probe's row in the results table, the probe's record, and its
// gene's state in the gene table, which decides what the next loop tries for the gene; what
// the probe means for its gene is the gene rule's (GeneRule.h). The recorder owns the output
// files and the results table, and writes each line with its row under one lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/OutputFile.h"
#include "pipeline/table/GeneRule.h"
#include "pipeline/run/RunJournal.h"

namespace pembrask {

struct RunSettings;
struct PreparedRun;
struct ProbeRecord;
struct Gene;
struct ScanOutcome;
class RunObserver;

// One probe as a job holds it: its gene in the gene table, and its record. Both live on with
// the run.
struct JobProbe {
    Gene* gene = nullptr;
    ProbeRecord* record = nullptr;
    int32_t position = 0;  // its place among its gene's probes, in the order they are tried
};

class RunRecorder {
public:
    RunRecorder(const RunSettings& settings, const PreparedRun& prepared, RunObserver& observer,
                std::string keepReports);

    // A fresh run's outputs: the results table (when named) and both output files, locked but
    // left as the last run left them until the first probe is recorded. Then they are
    // emptied, the results table first, so that one that cannot be begun leaves the output
    // files untouched, and the passed-probe file gets the header. A run that records nothing
    // (every search failed, or it was stopped at once) leaves the last run's outputs as they
    // were. Throws Error.
    void CreateOutputs(const std::string& results, const RunKey& key);
    // An interrupted run's outputs, opened to add to: each output file cut back to the lines
    // that the rows replayed since (Replay) vouch for, and the journal itself. Throws Error
    // when a file is not as the interrupted run left it.
    void ReopenOutputs(const std::string& results);
    // Whether this run has written to its outputs (or continues an interrupted run's).
    bool OutputsBegun() const { return begun_; }
    // Every line on the disk, then the results table rewritten in table order. Throws Error.
    void SecureOutputs(const std::vector<ProbeRecord>& records, bool complete);
    // Closes every output. Throws Error when the last bytes cannot be written.
    void CloseOutputs();
    bool OutputsOpen() const { return passedFile_.IsOpen() || failedFile_.IsOpen(); }

    // The probes of one search have started.
    void SearchStarted(const std::vector<JobProbe>& probes);
    // A search of `probes` probes stopped making progress (the child's notice), or went on
    // again (empty).
    void SearchStalled(size_t probes, const std::string& notice);

    // Records a judged probe, which must be its gene's current one: passed or failed as
    // the outcome says (an unreadable report is a failure), in the loop that follows its
    // gene's searches so far. Afterwards the gene has moved on to its next probe, or is done.
    // Throws Error when its line or row cannot be written; the gene is then as it was.
    void Record(JobProbe& probe, const ScanOutcome& outcome);

    // Records a probe as a journal row says an earlier run judged it, changing everything
    // Record changes but the output files and the journal, whose lines are there already, and
    // telling the observer nothing. Returns the file its line went to; the line is then one
    // that ReopenOutputs expects to find there.
    OutputLine Replay(JobProbe& probe, const ProbeRecord& judged);

    // Genes with an accepted probe, and genes whose every probe failed.
    int32_t PassedGenes() const { return passedGenes_; }
    int32_t FailedGenes() const { return failedGenes_; }
    void ResetCounts();

private:
    // The recording itself, from the outcome in the probe's record; writes the output line and
    // the journal row only when write is set.
    OutputLine Apply(JobProbe& probe, bool write);
    // Writes the line and the probe's row of the results table in one holding of the lock,
    // so that a line in an output file without its row can only be the file's last.
    void Write(const ProbeRecord& record, const std::string& line, bool failedFile);
    // Empties the claimed outputs and starts them; under outputLock_.
    void BeginOutputs();
    void Vouch(OutputLine line, std::string text);
    void ReportCounts();

    const RunSettings& settings_;
    const PreparedRun& prepared_;
    RunObserver& observer_;
    const std::string keepReports_;

    std::mutex outputLock_;  // the output files and the journal
    OutputFile passedFile_;  // header, then the accepted probe lines
    OutputFile failedFile_;  // genes without an accepted probe
    RunJournal journal_;
    bool begun_ = false;        // the outputs were emptied for this run, or reopened
    std::string writeError_;    // the first write that failed; nothing is written after it
    std::multiset<std::string> replayedLines_[2];  // passed-probe file, failed-gene file
    std::atomic<int32_t> passedGenes_{0};
    std::atomic<int32_t> failedGenes_{0};
};

}  // namespace pembrask
