#include "pipeline/RunRecorder.h"

#include "pipeline/Errors.h"
#include "pipeline/HashInit.h"
#include "pipeline/NodeMark.h"
#include "pipeline/ProbeRecord.h"
#include "pipeline/ProbeTable.h"
#include "pipeline/ReportScanner.h"
#include "pipeline/ResultTree.h"
#include "pipeline/RunObserver.h"
#include "pipeline/RunState.h"
#include "settings/TypesProj.h"

namespace pembrask {

RunRecorder::RunRecorder(const RunSettings& settings, GeneTable& table, ResultTree& tree,
                         PreparedRun& prepared, std::recursive_mutex& outputLock, RunState& state,
                         RunObserver& observer)
    : settings_(settings),
      table_(table),
      tree_(tree),
      prepared_(prepared),
      OutputLock(outputLock),
      state_(state),
      observer_(observer) {}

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

void RunRecorder::Record(JobProbe& probe, const ScanOutcome& outcome, int32_t loop) {
    ProbeRecord& record = *probe.record;
    record.hitSummary = outcome.hitSummary;
    record.loop = loop;
    record.unreadable = outcome.unreadableReason;
    record.verdict = probe.probeMark->verdict.load();
    record.reason = probe.probeMark->reason.load();
    // An unreadable report would fail the same way in every pass: its probe fails too.
    if (outcome.result == ScanResult::Passed) {
        record.outcome = ProbeOutcome::Passed;
        RecordPass(probe);
    } else {
        record.outcome = ProbeOutcome::Failed;
        RecordFailure(probe);
    }
    observer_.ProbeJudged(record);
    probe.gene = nullptr;
    probe.probe = nullptr;
}

void RunRecorder::RecordPass(JobProbe& job) {
    bool firstPass = false;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        firstPass = !job.gene->passed;
        if (firstPass) ++state_.PassedGenes;
        job.gene->passed = 1;
    }
    job.probeMark->displayState = DisplayState::Passed;
    job.geneMark->displayState = DisplayState::Passed;
    tree_.RequestRepaint();
    if (firstPass) ReportCounts();

    WriteProbeLine(*job.probe, *job.record, true);

    std::lock_guard<std::mutex> guard(table_.TableLock());
    if (settings_.GetAllProbes) {
        table_.AdvanceGene(job.gene);
    } else {
        table_.RemoveGene(job.gene);
    }
}

void RunRecorder::RecordFailure(JobProbe& job) {
    bool passedBefore = false;
    bool geneFailed = false;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        passedBefore = job.gene->passed != 0;
        geneFailed = !passedBefore && job.gene->probeCount == 1;
        if (geneFailed) ++state_.FailedGenes;
    }
    job.probeMark->displayState = DisplayState::Failed;
    job.geneMark->displayState = geneFailed     ? DisplayState::Failed
                                 : passedBefore ? DisplayState::Passed
                                                : DisplayState::NotRun;
    if (geneFailed) {
        // With the hit summary on, a failed gene is listed among the passed probes with an
        // empty summary column; else it is named in the failed-gene file.
        if (settings_.Summary) {
            WriteProbeLine(*job.probe, *job.record, false);
        } else {
            WriteFailedGene(*job.gene);
        }
    }
    tree_.RequestRepaint();
    if (geneFailed) ReportCounts();

    std::lock_guard<std::mutex> guard(table_.TableLock());
    table_.AdvanceGene(job.gene);
}

// Every copied line ends in CR LF, also the table's last line that had none in the input.
void RunRecorder::WriteProbeLine(const ProbeEntry& probe, const ProbeRecord& record,
                                 bool withHitName) {
    try {
        std::lock_guard<std::recursive_mutex> guard(OutputLock);
        MemoryStream& input = prepared_.InputCopy;
        std::string line(static_cast<size_t>(probe.lineLength), '\0');
        input.Seek(probe.lineOffset);
        line.resize(input.Read(line.data(), line.size()));
        if (settings_.Summary) {
            line += '\t';
            if (withHitName) line += record.hitSummary;
        }
        line += "\r\n";
        prepared_.PassedFile.Write(line);
    } catch (const Error& e) {
        state_.NoteFatalError(e.what());
    }
}

void RunRecorder::WriteFailedGene(const GeneEntry& gene) {
    try {
        std::lock_guard<std::recursive_mutex> guard(OutputLock);
        prepared_.FailedFile.Write(gene.name + "\r\n");
    } catch (const Error& e) {
        state_.NoteFatalError(e.what());
    }
}

void RunRecorder::ReportCounts() {
    observer_.CountsChanged(state_.PassedGenes, state_.FailedGenes);
}

}  // namespace pembrask
