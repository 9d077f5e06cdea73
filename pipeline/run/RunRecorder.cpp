#include "pipeline/run/RunRecorder.h"

#include <algorithm>
#include <cerrno>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/judging/ReportScanner.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeRecord.h"
#include "pipeline/table/ProbeTable.h"
#include "settings/RunSettings.h"

namespace pembrask {

namespace {

// Opens an output file of an interrupted run to add to it, cut back to its header and the
// first `lines` lines: those its journal vouches for. A line after them was written by a
// search whose journal row never followed (the kill came between the two), and that probe is
// judged again; a last line cut short is dropped the same way.
void ReopenOutput(OutputFile& file, const std::string& path, const std::string& header,
                  int32_t lines) {
    std::string text;
    if (!ReadFileBytes(path, text)) {
        // Killed before this file was made: nothing of it is missed.
        if (errno != ENOENT || lines > 0) throw CannotOpenFile(path, errno);
        file.Create(path);
        file.Write(header);
        return;
    }
    const std::string changed = "\"" + FullPath(path) +
                                "\" is not as the interrupted run left it, so the run cannot be "
                                "continued (run without --resume to start afresh)";
    if (text.compare(0, header.size(), header) != 0) throw Error(changed);
    size_t keep = header.size();
    for (int32_t i = 0; i < lines; ++i) {
        const size_t end = text.find("\r\n", keep);
        if (end == std::string::npos) throw Error(changed);
        keep = end + 2;
    }
    file.OpenToAppend(path, static_cast<int64_t>(keep));
}

}  // namespace

RunRecorder::RunRecorder(const RunSettings& settings, GeneTable& table, const PreparedRun& prepared,
                         RunObserver& observer, std::string keepReports)
    : settings_(settings),
      table_(table),
      prepared_(prepared),
      observer_(observer),
      keepReports_(std::move(keepReports)) {}

void RunRecorder::ResetCounts() {
    passedGenes_ = 0;
    failedGenes_ = 0;
}

void RunRecorder::CreateOutputs(const std::string& results, const std::string& tableFingerprint,
                                const std::string& settingsFingerprint) {
    if (!results.empty()) journal_.Create(results, tableFingerprint, settingsFingerprint);
    passedFile_.Create(settings_.OutputFilename);
    passedFile_.Write(prepared_.HeaderLine);
    failedFile_.Create(settings_.FailedFilename);
}

void RunRecorder::ReopenOutputs(int32_t passedLines, int32_t failedLines,
                                const std::string& results) {
    ReopenOutput(passedFile_, settings_.OutputFilename, prepared_.HeaderLine, passedLines);
    ReopenOutput(failedFile_, settings_.FailedFilename, "", failedLines);
    journal_.Continue(results);
}

void RunRecorder::SecureOutputs(const std::vector<ProbeRecord>& records, bool complete) {
    std::lock_guard<std::mutex> guard(outputLock_);
    passedFile_.Sync();
    failedFile_.Sync();
    if (journal_.IsOpen()) journal_.Finish(records, complete);
}

void RunRecorder::CloseOutputs() {
    std::lock_guard<std::mutex> guard(outputLock_);
    // Every file is closed, also when an earlier one fails; the first failure is told.
    std::string error;
    const auto close = [&error](auto& file) {
        try {
            file.Close();
        } catch (const Error& e) {
            if (error.empty()) error = e.what();
        }
    };
    close(passedFile_);
    close(failedFile_);
    close(journal_);
    if (!error.empty()) throw Error(error);
}

void RunRecorder::SearchStarted(const std::vector<JobProbe>& probes) {
    std::vector<const ProbeRecord*> records;
    records.reserve(probes.size());
    for (const JobProbe& probe : probes) records.push_back(probe.record);
    observer_.SearchStarted(records);
}

void RunRecorder::KeepReport(const JobProbe& probe, std::string_view report) {
    if (keepReports_.empty()) return;
    const std::string path = keepReports_ + "/" + KeptReports::FileName(*probe.record);
    if (!WriteFileBytes(path, std::string(report))) {
        throw Error("Cannot write to \"" + FullPath(path) + "\". " + SystemErrorText(errno));
    }
}

void RunRecorder::Record(JobProbe& job, const ScanOutcome& outcome) {
    ProbeRecord& record = *job.record;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        job.gene->attempts += 1 + record.searchesWithoutReport;
        record.pass = job.gene->attempts;
    }
    record.hitSummary = outcome.hitSummary;
    record.firstHitGene = outcome.firstHitGene;
    record.unreadable = outcome.unreadableReason;
    record.rejectedQueryStart = outcome.rejectedQueryStart;
    record.rejectedQueryEnd = outcome.rejectedQueryEnd;
    record.verdict = outcome.verdict;
    record.reason = outcome.reason;
    // An unreadable report would fail the same way in every pass: its probe fails too.
    record.outcome =
        outcome.result == ScanResult::Passed ? ProbeOutcome::Passed : ProbeOutcome::Failed;
    try {
        Apply(job, true);
    } catch (const Error&) {
        // Its line or row is not on the disk: the probe counts as not judged, so that the
        // results table rewritten at the end agrees with the output files.
        record.outcome = ProbeOutcome::NotTested;
        throw;
    }
    observer_.ProbeJudged(record);
}

OutputLine RunRecorder::Replay(JobProbe& job, const ProbeRecord& judged) {
    ProbeRecord& record = *job.record;
    record.outcome = judged.outcome;
    record.verdict = judged.verdict;
    record.reason = judged.reason;
    record.hitSummary = judged.hitSummary;
    record.firstHitGene = judged.firstHitGene;
    record.pass = judged.pass;
    record.unreadable = judged.unreadable;
    job.gene->attempts = std::max(job.gene->attempts, judged.pass);
    return Apply(job, false);
}

OutputLine RunRecorder::Apply(JobProbe& job, bool write) {
    const ProbeRecord& record = *job.record;
    const bool passed = record.outcome == ProbeOutcome::Passed;
    bool firstPass = false;
    bool geneFailed = false;
    {
        // Only this job changes the gene while its probe is out: a gene has one probe in
        // flight at a time.
        std::lock_guard<std::mutex> guard(table_.TableLock());
        firstPass = passed && !job.gene->passed;
        geneFailed = !passed && !job.gene->passed && job.gene->probeCount == 1;
    }
    // The line and its row go out before anything else changes, so that a failed write
    // leaves the probe queued and its gene as it was.
    OutputLine line = OutputLine::None;
    if (passed) {
        line = OutputLine::Passed;
        if (write) Write(record, ProbeLine(record, true), false);
    } else {
        // With the hit summary on, a failed gene is listed among the passed probes with an
        // empty summary column; else it is named in the failed-gene file.
        if (geneFailed) line = settings_.Summary ? OutputLine::Passed : OutputLine::Failed;
        if (write) {
            if (!geneFailed) {
                Write(record, "", false);  // no line, but the journal's row
            } else if (settings_.Summary) {
                Write(record, ProbeLine(record, false), false);
            } else {
                Write(record, job.gene->name + "\r\n", true);
            }
        }
    }
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        if (passed) job.gene->passed = 1;
        if (passed && !settings_.GetAllProbes) {
            table_.RemoveGene(job.gene);
        } else {
            table_.AdvanceGene(job.gene);
        }
    }
    job.probe = nullptr;
    if (firstPass) ++passedGenes_;
    if (geneFailed) ++failedGenes_;
    // A replayed run tells its counts once, when its replay is over.
    if (write && (firstPass || geneFailed)) ReportCounts();
    return line;
}

// Every copied line ends in CR LF, also the table's last line that had none in the input,
// and a line that ended in LF alone.
std::string RunRecorder::ProbeLine(const ProbeRecord& record, bool withHitName) const {
    const std::string& input = prepared_.InputCopy.Data();
    std::string line = input.substr(static_cast<size_t>(record.lineOffset),
                                    static_cast<size_t>(record.lineLength));
    if (settings_.Summary) {
        line += '\t';
        if (withHitName) line += record.hitSummary;
    }
    return line + "\r\n";
}

void RunRecorder::Write(const ProbeRecord& record, const std::string& line, bool failedFile) {
    std::lock_guard<std::mutex> guard(outputLock_);
    if (!line.empty()) (failedFile ? failedFile_ : passedFile_).Write(line);
    if (journal_.IsOpen()) journal_.Append(record);
}

void RunRecorder::ReportCounts() {
    observer_.CountsChanged(passedGenes_, failedGenes_);
}

}  // namespace pembrask
