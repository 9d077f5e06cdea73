/*
 * Turns a judged probe into its effects on the run. Record copies a scan outcome into the probe's
 * record, and Replay copies a journal row there instead; both then call Apply. Apply updates the
 * gene's passed flag and counters under the table lock, sets the tree's display states, writes the
 * output line and journal row under OutputLock when asked, and moves the gene table on. Apply
 * clears the job's gene and probe pointers, so each JobProbe can be recorded only once.
 */
#include "pipeline/RunRecorder.h"

#include <cerrno>

#include "pipeline/Errors.h"
#include "pipeline/FileBytes.h"
#include "pipeline/HashInit.h"
#include "pipeline/NodeMark.h"
#include "pipeline/ProbeRecord.h"
#include "pipeline/ProbeTable.h"
#include "pipeline/ReportScanner.h"
#include "pipeline/ResultTree.h"
#include "pipeline/RunJournal.h"
#include "pipeline/RunObserver.h"
#include "pipeline/RunState.h"
#include "settings/TypesProj.h"

namespace pembrask {

RunRecorder::RunRecorder(const RunSettings& settings, GeneTable& table, ResultTree& tree,
                         PreparedRun& prepared, std::recursive_mutex& outputLock,
                         RunJournal& journal, RunState& state, RunObserver& observer,
                         std::string keepReports)
    : settings_(settings),
      table_(table),
      tree_(tree),
      prepared_(prepared),
      OutputLock(outputLock),
      journal_(journal),
      state_(state),
      observer_(observer),
      keepReports_(std::move(keepReports)) {}

void RunRecorder::MarkRunning(const std::vector<JobProbe>& probes) {
    std::vector<const ProbeRecord*> records;
    records.reserve(probes.size());
    for (const JobProbe& probe : probes) {
        probe.probeMark->displayState = DisplayState::Running;
        probe.geneMark->displayState = DisplayState::Running;
        records.push_back(probe.record);
    }
    tree_.RequestRepaint();
    observer_.SearchStarted(records);
}

void RunRecorder::KeepReport(const JobProbe& probe, std::string_view report) {
    // With no folder for kept reports, nothing is written.
    if (keepReports_.empty()) return;
    // "12_dnaA.txt": the table line first, so that the files sort as the table does.
    std::string name = std::to_string(probe.record->line) + "_" + probe.record->gene;
    for (char& c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
    }
    const std::string path = keepReports_ + "/" + name + ".txt";
    // A kept report that cannot be written counts as a fatal error; NoteFatalError also sets
    // Running to false.
    if (!WriteFileBytes(path, std::string(report))) {
        state_.NoteFatalError("Cannot write to \"" + FullPath(path) + "\". " +
                              SystemErrorText(errno));
    }
}

void RunRecorder::Record(JobProbe& job, const ScanOutcome& outcome, int32_t loop) {
    ProbeRecord& record = *job.record;
    record.hitSummary = outcome.hitSummary;
    record.loop = loop;
    record.unreadable = outcome.unreadableReason;
    // The verdict and reason are read out of the probe's mark, which the scan was given.
    record.verdict = job.probeMark->verdict.load();
    record.reason = job.probeMark->reason.load();
    // An unreadable report would fail the same way in every pass: its probe fails too.
    record.outcome =
        outcome.result == ScanResult::Passed ? ProbeOutcome::Passed : ProbeOutcome::Failed;
    // The observer hears of the probe only after the record is complete and the line is written.
    Apply(job, true);
    observer_.ProbeJudged(record);
}

OutputLine RunRecorder::Replay(JobProbe& job, const ProbeRecord& judged) {
    ProbeRecord& record = *job.record;
    record.outcome = judged.outcome;
    record.verdict = judged.verdict;
    record.reason = judged.reason;
    record.hitSummary = judged.hitSummary;
    record.loop = judged.loop;
    record.unreadable = judged.unreadable;
    // The mark takes the journal's verdict so that the tree shows what the earlier run judged.
    job.probeMark->verdict = judged.verdict;
    job.probeMark->reason = judged.reason;
    return Apply(job, false);
}

OutputLine RunRecorder::Apply(JobProbe& job, bool write) {
    const ProbeRecord& record = *job.record;
    OutputLine line = OutputLine::None;
    if (record.outcome == ProbeOutcome::Passed) {
        bool firstPass = false;
        {
            // The flag is tested and set in one holding of the lock, so two jobs passing probes of
            // one gene count it only once.
            std::lock_guard<std::mutex> guard(table_.TableLock());
            firstPass = !job.gene->passed;
            if (firstPass) ++state_.PassedGenes;
            job.gene->passed = 1;
        }
        job.probeMark->displayState = DisplayState::Passed;
        job.geneMark->displayState = DisplayState::Passed;
        tree_.RequestRepaint();
        if (firstPass) ReportCounts();

        line = OutputLine::Passed;
        // The line is built and written before RemoveGene, which may free the probe's entry.
        if (write) Write(record, ProbeLine(*job.probe, record, true), false);

        // This guard is held to the end of the branch. With GetAllProbes the gene stays to try
        // further probes; otherwise it leaves the table.
        std::lock_guard<std::mutex> guard(table_.TableLock());
        if (settings_.GetAllProbes) {
            table_.AdvanceGene(job.gene);
        } else {
            table_.RemoveGene(job.gene);
        }
    } else {
        bool passedBefore = false;
        bool geneFailed = false;
        {
            std::lock_guard<std::mutex> guard(table_.TableLock());
            passedBefore = job.gene->passed != 0;
            // A gene fails only when none of its probes passed and its probeCount is 1.
            geneFailed = !passedBefore && job.gene->probeCount == 1;
            if (geneFailed) ++state_.FailedGenes;
        }
        job.probeMark->displayState = DisplayState::Failed;
        // With probes of the gene still to try and none passed, the gene's display goes back to
        // NotRun.
        job.geneMark->displayState = geneFailed     ? DisplayState::Failed
                                     : passedBefore ? DisplayState::Passed
                                                    : DisplayState::NotRun;
        // With the hit summary on, a failed gene is listed among the passed probes with an
        // empty summary column; else it is named in the failed-gene file.
        if (geneFailed) line = settings_.Summary ? OutputLine::Passed : OutputLine::Failed;
        if (write) {
            if (!geneFailed) {
                Write(record, "", false);  // no line, but the journal's row
            } else if (settings_.Summary) {
                Write(record, ProbeLine(*job.probe, record, false), false);
            } else {
                // The failed-gene file gets only the gene's name.
                Write(record, job.gene->name + "\r\n", true);
            }
        }
        tree_.RequestRepaint();
        if (geneFailed) ReportCounts();

        std::lock_guard<std::mutex> guard(table_.TableLock());
        table_.AdvanceGene(job.gene);
    }
    // Both entries may already be freed by RemoveGene or AdvanceGene.
    job.gene = nullptr;
    job.probe = nullptr;
    return line;
}

// Every copied line ends in CR LF, also the table's last line that had none in the input,
// and a line that ended in LF alone.
std::string RunRecorder::ProbeLine(const ProbeEntry& probe, const ProbeRecord& record,
                                   bool withHitName) {
    const std::string& input = prepared_.InputCopy.Data();
    std::string line =
        input.substr(static_cast<size_t>(probe.lineOffset), static_cast<size_t>(probe.lineLength));
    if (settings_.Summary) {
        line += '\t';
        // Apply passes withHitName false for a failed gene, so its summary column stays empty.
        if (withHitName) line += record.hitSummary;
    }
    return line + "\r\n";
}

void RunRecorder::Write(const ProbeRecord& record, const std::string& line, bool failedFile) {
    try {
        std::lock_guard<std::recursive_mutex> guard(OutputLock);
        // An empty line skips the output files, but the journal row is still appended whenever the
        // journal is open.
        if (!line.empty()) (failedFile ? prepared_.FailedFile : prepared_.PassedFile).Write(line);
        if (journal_.IsOpen()) journal_.Append(record);
    } catch (const Error& e) {
        // A failed write stops the run through NoteFatalError instead of throwing into the job's
        // thread.
        state_.NoteFatalError(e.what());
    }
}

void RunRecorder::ReportCounts() {
    observer_.CountsChanged(state_.PassedGenes, state_.FailedGenes);
}

}  // namespace pembrask
