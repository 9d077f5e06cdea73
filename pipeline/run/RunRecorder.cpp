#include "pipeline/run/RunRecorder.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/judging/ReportScanner.h"
#include "pipeline/run/ResultsColumns.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeRecord.h"
#include "pipeline/table/ProbeTable.h"
#include "settings/RunSettings.h"

namespace pembrask {

namespace {

// Opens an output file of an interrupted run to add to it, cut back to its header and the
// lines its journal vouches for (`vouched`, each line with its CR LF, in any order). Each
// line is taken for what it is, not counted: a line that no row vouches for can only be the
// file's last, written by a probe whose row never followed (a kill or a full disk came between
// the two), and that probe is judged again; a last line cut short is dropped the same way.
// Anything else means the file or the journal was changed since, and the run is refused.
void ReopenOutput(OutputFile& file, const std::string& path, const std::string& header,
                  std::multiset<std::string> vouched) {
    std::string text;
    if (!ReadFileBytes(path, text)) {
        // Killed before this file was made: nothing of it is missed.
        if (errno != ENOENT || !vouched.empty()) throw CannotOpenFile(path, errno);
        file.Create(path);
        file.Write(header);
        return;
    }
    const auto changed = [&path](const std::string& why) {
        return Error("\"" + FullPath(path) + "\" is not as the interrupted run left it (" + why +
                     "), so the run cannot be continued (run without --resume to start afresh)");
    };
    if (text.compare(0, header.size(), header) != 0) throw changed("its header differs");
    size_t keep = header.size();
    int32_t number = header.empty() ? 0 : 1;
    while (keep < text.size()) {
        const size_t end = text.find("\r\n", keep);
        if (end == std::string::npos) break;  // cut short
        ++number;
        const auto line = vouched.find(text.substr(keep, end + 2 - keep));
        if (line == vouched.end()) {
            if (end + 2 == text.size()) break;
            throw changed("its line " + std::to_string(number) +
                          " is in no row of the results table");
        }
        vouched.erase(line);
        keep = end + 2;
    }
    if (!vouched.empty()) {
        throw changed("it lacks " + std::to_string(vouched.size()) +
                      (vouched.size() == 1 ? " line" : " lines") +
                      " of probes the results table holds, the first \"" +
                      vouched.begin()->substr(0, vouched.begin()->size() - 2) + "\"");
    }
    file.OpenToAppend(path, static_cast<int64_t>(keep));
}

}  // namespace

RunRecorder::RunRecorder(const RunSettings& settings, const PreparedRun& prepared,
                         RunObserver& observer, std::string keepReports)
    : settings_(settings),
      prepared_(prepared),
      observer_(observer),
      keepReports_(std::move(keepReports)) {}

void RunRecorder::ResetCounts() {
    passedGenes_ = 0;
    failedGenes_ = 0;
}

void RunRecorder::CreateOutputs(const std::string& results, const RunKey& key) {
    begun_ = false;
    writeError_.clear();
    if (!results.empty()) journal_.Claim(results, key);
    passedFile_.Claim(settings_.OutputFilename);
    failedFile_.Claim(settings_.FailedFilename);
}

void RunRecorder::BeginOutputs() {
    // The results table first, so that one that cannot be begun leaves the output files as
    // they were.
    if (journal_.IsOpen()) journal_.Begin();
    passedFile_.Empty();
    passedFile_.Write(prepared_.HeaderLine);
    failedFile_.Empty();
    begun_ = true;
}

void RunRecorder::ReopenOutputs(const std::string& results) {
    writeError_.clear();
    ReopenOutput(passedFile_, settings_.OutputFilename, prepared_.HeaderLine,
                 std::move(replayedLines_[0]));
    ReopenOutput(failedFile_, settings_.FailedFilename, "", std::move(replayedLines_[1]));
    replayedLines_[0].clear();
    replayedLines_[1].clear();
    journal_.Continue(results);
    begun_ = true;
}

void RunRecorder::SecureOutputs(const std::vector<ProbeRecord>& records, bool complete) {
    std::lock_guard<std::mutex> guard(outputLock_);
    // Nothing judged in a run stopped or failed before its end: the last run's outputs stay
    // as they were, its journal too. A run that checked every gene (of a table with nothing
    // to search) has outputs of its own all the same.
    if (!begun_ && !complete) return;
    if (!begun_) {
        if (!writeError_.empty()) throw Error(writeError_);
        BeginOutputs();
    }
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
    if (!begun_) {
        passedFile_.Release();
        failedFile_.Release();
        journal_.Release();
        return;
    }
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

void RunRecorder::SearchStalled(size_t probes, const std::string& notice) {
    if (notice.empty()) {
        observer_.SearchStalled("");
        return;
    }
    observer_.SearchStalled("A search of " + std::to_string(probes) +
                            (probes == 1 ? " probe" : " probes") +
                            " makes no progress: " + notice);
}

void RunRecorder::Record(JobProbe& job, const ScanOutcome& outcome) {
    ProbeRecord& record = *job.record;
    job.gene->lastLoop += 1 + record.searchesWithoutReport;
    record.loop = job.gene->lastLoop;
    record.hitSummary = outcome.hitSummary;
    record.firstHitGene = outcome.firstHitGene;
    record.unreadable = outcome.unreadableReason;
    record.rejectedQueryStart = outcome.rejectedQueryStart;
    record.rejectedQueryEnd = outcome.rejectedQueryEnd;
    record.rejectedBy = outcome.rejectedByTitle;
    record.noAlignment = NoAlignmentText(outcome, static_cast<int32_t>(record.sequence.size()));
    record.antisense = outcome.antisense;
    record.tuning = outcome.tuning;
    record.verdict = outcome.verdict;
    record.reason = outcome.reason;
    // An unreadable report would fail the same way in every loop: its probe fails too.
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
    TakeJudgement(judged, *job.record);
    job.gene->lastLoop = std::max(job.gene->lastLoop, judged.loop);
    return Apply(job, false);
}

void RunRecorder::Vouch(OutputLine line, std::string text) {
    if (line != OutputLine::None) {
        replayedLines_[line == OutputLine::Passed ? 0 : 1].insert(std::move(text));
    }
}

OutputLine RunRecorder::Apply(JobProbe& job, bool write) {
    const ProbeRecord& record = *job.record;
    Gene& gene = *job.gene;
    const std::string_view input = prepared_.InputCopy.Data();
    const ProbeText text{
        input.substr(static_cast<size_t>(record.lineOffset), static_cast<size_t>(record.lineLength)),
        record.hitSummary, gene.name};
    GeneStep step = JudgeGeneProbe(gene.state, record.outcome == ProbeOutcome::Passed,
                                   {settings_.FindAllProbes, settings_.Summary}, &text);
    // The line and its row go out before anything else changes, so that a failed write
    // leaves the probe queued and its gene as it was.
    if (write) {
        // A probe of a gene not yet failed adds no line, but the journal's row.
        Write(record, step.text, step.line == OutputLine::Failed);
    } else {
        Vouch(step.line, std::move(step.text));
    }
    gene.state = step.after;
    if (step.genePassed) ++passedGenes_;
    if (step.geneFailed) ++failedGenes_;
    // A replayed run tells its counts once, when its replay is over.
    if (write && (step.genePassed || step.geneFailed)) ReportCounts();
    return step.line;
}

void RunRecorder::Write(const ProbeRecord& record, const std::string& line, bool failedFile) {
    std::lock_guard<std::mutex> guard(outputLock_);
    // After a failed write nothing more is written: the files end with what the journal
    // vouches for and at most one line more, the one whose writing failed.
    if (!writeError_.empty()) throw Error(writeError_);
    try {
        if (!begun_) BeginOutputs();
        if (!line.empty()) (failedFile ? failedFile_ : passedFile_).Write(line);
        if (journal_.IsOpen()) journal_.Append(record);
    } catch (const Error& e) {
        writeError_ = e.what();
        throw;
    }
}

void RunRecorder::ReportCounts() {
    observer_.CountsChanged(passedGenes_, failedGenes_);
}

}  // namespace pembrask
