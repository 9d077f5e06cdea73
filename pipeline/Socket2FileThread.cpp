#include "pipeline/Socket2FileThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "process/ChildProcess.h"
#include "pipeline/Errors.h"
#include "pipeline/FileBytes.h"
#include "pipeline/HashInit.h"
#include "pipeline/NodeMark.h"
#include "pipeline/ProbeTable.h"
#include "pipeline/ReportScanner.h"
#include "pipeline/ResultTree.h"
#include "pipeline/RunState.h"
#include "pipeline/RunView.h"
#include "settings/TypesProj.h"

namespace pembrask {

std::string BlastDirectory(const std::string& blastLocation) {
    // The last character is never looked at: "C/BLAST/" names the folder BLAST in "C/".
    for (size_t i = blastLocation.size(); i-- > 1;) {
        if (blastLocation[i - 1] == '/') return blastLocation.substr(0, i);
    }
    return "";
}

std::string DatabaseArgument(const std::string& blastDirectory, const std::string& database) {
    namespace fs = std::filesystem;
    if (blastDirectory.empty()) return database;
    fs::path from = fs::path(FullPath(blastDirectory));
    if (!from.has_filename()) from = from.parent_path();
    const fs::path relative = fs::path(FullPath(database)).lexically_relative(from);
    return relative.empty() ? database : relative.string();
}

std::vector<std::string> BlastCall::Arguments(const std::string& jobNumber,
                                              bool dualProcessor) const {
    std::vector<std::string> args = {"-p", "blastn"};
    if (dualProcessor) args.insert(args.end(), {"-a", "2"});
    args.insert(args.end(), {"-d", databaseArgument, "-i", jobNumber + ".in", "-o",
                             jobNumber + ".out"});
    return args;
}


TMyThread::TMyThread(RunState& state, GeneEntry* gene, ProbeEntry* probe, int32_t loop)
    : state_(state), gene_(gene), probe_(probe), loop_(loop) {}

TMyThread::~TMyThread() { Join(); }

void TMyThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void TMyThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void TMyThread::Execute() {
    // The end hook: whatever happens in the body, the controller learns that the job ended.
    // The probe may be freed by the time the job ends; its mark lives on with the tree.
    NodeMark* const probeMark = probe_->mark;
    struct EndHook {
        TMyThread& job;
        NodeMark* probeMark;
        ~EndHook() {
            {
                std::lock_guard<std::mutex> guard(job.state_.noteLock);
                job.state_.inFlight.erase(probeMark);
            }
            --job.state_.ActiveWorkers;
            job.state_.view.Wake();
            job.finished_ = true;
        }
    } endHook{*this, probeMark};
    {
        std::lock_guard<std::mutex> guard(state_.noteLock);
        state_.inFlight[probeMark] = gene_->name + " " + probe_->sequence;
    }

    try {
        const RunSettings& settings = state_.settings;
        const std::string directory = BlastDirectory(settings.BlastLocation);
        // The worker's thread id is unique among the jobs alive.
        const std::string number = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
        const std::string queryPath = directory + number + ".in";
        const std::string reportPath = directory + number + ".out";

        if (!WriteFileBytes(queryPath, probe_->sequence)) {
            state_.NoteMissingReport(false, "the query file \"" + FullPath(queryPath) +
                                                "\" could not be written: " +
                                                SystemErrorText(errno));
            return;
        }

        probe_->mark->displayState = DisplayState::Running;
        gene_->mark->displayState = DisplayState::Running;
        state_.tree.RequestRepaint();

        BlastCall call{directory, DatabaseArgument(directory, settings.BlastDataLib)};
        const uint32_t priority = state_.ChildPriority;
        const ChildResult child =
            RunChild(settings.BlastLocation, call.Arguments(number, settings.DualProcessor),
                     directory, priority == kNormalPriority ? 10 : 0);

        std::string report;
        if (!ReadFileBytes(reportPath, report)) {
            // No report: the probe stays queued and is tried again in the next pass.
            if (!child.started) {
                state_.NoteMissingReport(false, child.Describe());
            } else if (errno == ENOENT) {
                state_.NoteMissingReport(true, "it wrote no report (" + child.Describe() + ")");
            } else {
                state_.NoteMissingReport(true, "its report \"" + FullPath(reportPath) +
                                                   "\" could not be read: " +
                                                   SystemErrorText(errno));
            }
            return;
        }
        ::unlink(reportPath.c_str());
        ::unlink(queryPath.c_str());

        ScanAndRecord(report);
    } catch (const std::exception&) {
        // A failure inside the job leaves its probe queued for the next pass.
    }
}

bool TMyThread::ScanAndRecord(const std::string& reportText) {
    const ScanOutcome outcome =
        ScanReport(reportText, static_cast<int32_t>(probe_->sequence.size()), state_.settings,
                   *probe_->mark);
    HitSummary = outcome.hitSummary;
    {
        std::lock_guard<std::mutex> guard(state_.noteLock);
        state_.outcomes[probe_->mark] = {HitSummary, loop_, outcome.unreadableReason};
    }
    if (outcome.result == ScanResult::Passed) {
        RecordPass();
        return true;
    }
    // An unreadable report would fail the same way in every pass: its probe fails too.
    RecordFailure();
    return false;
}

void TMyThread::RecordPass() {
    {
        std::lock_guard<std::mutex> guard(state_.table.TableLock());
        if (!gene_->passed) ++state_.PassedGenes;
        gene_->passed = 1;
    }
    probe_->mark->displayState = DisplayState::Passed;
    gene_->mark->displayState = DisplayState::Passed;
    state_.tree.RequestRepaint();

    WriteProbeLine(true);

    std::lock_guard<std::mutex> guard(state_.table.TableLock());
    if (state_.settings.GetAllProbes) {
        state_.table.AdvanceGene(gene_);
    } else {
        state_.table.RemoveGene(gene_);
    }
}

void TMyThread::RecordFailure() {
    bool passedBefore = false;
    bool geneFailed = false;
    {
        std::lock_guard<std::mutex> guard(state_.table.TableLock());
        passedBefore = gene_->passed != 0;
        geneFailed = !passedBefore && gene_->probeCount == 1;
        if (geneFailed) ++state_.FailedGenes;
    }
    probe_->mark->displayState = DisplayState::Failed;
    gene_->mark->displayState = geneFailed     ? DisplayState::Failed
                                : passedBefore ? DisplayState::Passed
                                               : DisplayState::NotRun;
    if (geneFailed) {
        if (state_.settings.Summary) {
            WriteProbeLine(false);
        } else {
            try {
                std::lock_guard<std::recursive_mutex> guard(state_.OutputLock);
                state_.prepared.FailedFile.Write(gene_->name + "\r\n");
            } catch (const Error& e) {
                state_.NoteFatalError(e.what());
            }
        }
    }
    state_.tree.RequestRepaint();

    std::lock_guard<std::mutex> guard(state_.table.TableLock());
    state_.table.AdvanceGene(gene_);
}

// Copies the probe's input line into the passed-probe file. With "Summary" on, a TAB and the
// first hit's name follow it (the name left out for a gene that failed). Every line ends in
// CR LF, also the table's last line that had none in the input.
void TMyThread::WriteProbeLine(bool withHitName) {
    try {
        std::lock_guard<std::recursive_mutex> guard(state_.OutputLock);
        MemoryStream& input = state_.prepared.InputCopy;
        std::string line(static_cast<size_t>(probe_->lineLength), '\0');
        input.Seek(probe_->lineOffset);
        line.resize(input.Read(line.data(), line.size()));
        if (state_.settings.Summary) {
            line += '\t';
            if (withHitName) line += HitSummary;
        }
        line += "\r\n";
        state_.prepared.PassedFile.Write(line);
    } catch (const Error& e) {
        state_.NoteFatalError(e.what());
    }
}

}  // namespace pembrask
