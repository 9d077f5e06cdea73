#include "pipeline/ProbeRun.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

#include "pipeline/ClusterSearch.h"
#include "pipeline/Errors.h"
#include "pipeline/FileBytes.h"
#include "pipeline/Socket2FileThread.h"

namespace pembrask {

ProbeRun::ProbeRun(const RunSettings& settings, ResultTree& tree, RunObserver& observer,
                   RunOptions options)
    : settings_(settings),
      tree_(tree),
      observer_(observer),
      options_(std::move(options)),
      tag_(NewRunTag()),
      search_(settings_, tag_),
      recorder_(settings_, table_, tree_, prepared_, OutputLock, journal_, state_, observer_,
                options_.keepReports) {}

ProbeRun::~ProbeRun() {
    Stop();
    Join();
    for (auto& job : jobs_) job->Join();
}

void ProbeRun::Start() {
    Join();
    busy_ = true;
    thread_ = std::thread([this] { Run(); });
}

void ProbeRun::Join() {
    if (thread_.joinable()) thread_.join();
}

void ProbeRun::Stop() {
    {
        std::lock_guard<std::mutex> guard(state_.waitLock);
        stopRequested_ = true;
    }
    state_.StopRunning();
}

void ProbeRun::CancelSearches() {
    if (UsesSlurm(settings_)) CancelClusterJobs(tag_);
}

int32_t ProbeRun::QueuedGenes() {
    std::lock_guard<std::mutex> guard(table_.TableLock());
    return table_.QueueCount();
}

std::vector<std::string> ProbeRun::ProbesInFlight() {
    std::vector<std::string> probes;
    std::lock_guard<std::mutex> guard(state_.noteLock);
    for (const auto& [record, text] : state_.inFlight) probes.push_back(text);
    return probes;
}

RunEnd ProbeRun::Run() {
    busy_ = true;
    state_.PassedGenes = 0;
    state_.FailedGenes = 0;
    RunEnd end;
    try {
        PrepareRun(settings_, table_, tree_, observer_, prepared_, [this] {
            if (options_.resume) {
                ResumeOutputs();
            } else {
                StartOutputs();
            }
        });
        end.prepared = true;
        RunPasses(end);
    } catch (const std::exception& e) {
        end.kind = RunEndKind::Failed;
        end.error = e.what();
    }
    end.passesDone = passesDone_;
    if (end.prepared) SecureOutputs(end);
    try {
        prepared_.PassedFile.Close();
        prepared_.FailedFile.Close();
        journal_.Close();
    } catch (const Error& e) {
        // The error that stopped the run, if any, is the one to tell.
        if (end.kind != RunEndKind::Failed) {
            end.kind = RunEndKind::Failed;
            end.error = e.what();
        }
    }
    busy_ = false;
    observer_.RunEnded(end);
    return end;
}

void ProbeRun::StartOutputs() {
    // The journal first: a results table that cannot be made leaves the outputs untouched.
    if (!options_.results.empty()) {
        journal_.Create(options_.results, Fingerprint(prepared_.InputCopy.Data()),
                        SettingsFingerprint(settings_));
    }
    CreateOutputFiles(settings_, prepared_);
}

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

void ProbeRun::ResumeOutputs() {
    const std::string& path = options_.results;
    const JournalContents journal = ReadJournal(path);
    const std::string of = " the results table \"" + FullPath(path) + "\" was made with";
    if (journal.tableFingerprint != Fingerprint(prepared_.InputCopy.Data())) {
        throw Error("The probe table \"" + FullPath(settings_.InputFilename) + "\" is not the one" +
                    of + ", so its run cannot be continued (run without --resume to start afresh)");
    }
    if (journal.settingsFingerprint != SettingsFingerprint(settings_)) {
        throw Error("The settings are not those" + of +
                    " (the rules, the strands, the hit summary, Find All Possible Probes, the "
                    "database or the output files differ), so its run cannot be continued (run "
                    "without --resume to start afresh)");
    }

    std::map<int32_t, size_t> byLine;
    for (size_t i = 0; i < prepared_.Records.size(); ++i) byLine[prepared_.Records[i].line] = i;
    // Each gene's probes are tried in one order, one per pass: replayed pass by pass, every
    // judged probe is its gene's current one again.
    std::vector<const ProbeRecord*> judged;
    for (const ProbeRecord& row : journal.judged) judged.push_back(&row);
    std::stable_sort(judged.begin(), judged.end(),
                     [](const ProbeRecord* a, const ProbeRecord* b) { return a->loop < b->loop; });
    int32_t lines[3] = {0, 0, 0};
    for (const ProbeRecord* row : judged) {
        const auto found = byLine.find(row->line);
        ProbeRecord* record = found == byLine.end() ? nullptr : &prepared_.Records[found->second];
        GeneEntry* gene = record ? table_.FindGene(record->gene) : nullptr;
        if (!gene || record->sequence != row->sequence || !gene->probes ||
            gene->probes->record != static_cast<int32_t>(found->second)) {
            throw Error("The results table \"" + FullPath(path) +
                        "\" does not fit the probe table: "
                        "its row of line " +
                        std::to_string(row->line) + " cannot be taken over");
        }
        JobProbe probe{gene, gene->probes, gene->mark, gene->probes->mark, record};
        ++lines[static_cast<int>(recorder_.Replay(probe, *row))];
        firstLoop_ = std::max(firstLoop_, row->loop);
        resumedLoops_ = std::max(resumedLoops_, row->loop);
    }
    ReopenOutput(prepared_.PassedFile, settings_.OutputFilename, prepared_.HeaderLine,
                 lines[static_cast<int>(OutputLine::Passed)]);
    ReopenOutput(prepared_.FailedFile, settings_.FailedFilename, "",
                 lines[static_cast<int>(OutputLine::Failed)]);
    journal_.Continue(path);
}

void ProbeRun::SecureOutputs(RunEnd& end) {
    try {
        prepared_.PassedFile.Sync();
        prepared_.FailedFile.Sync();
        if (journal_.IsOpen()) journal_.Finish(prepared_.Records, QueuedGenes() == 0);
    } catch (const Error& e) {
        if (end.kind != RunEndKind::Failed) {
            end.kind = RunEndKind::Failed;
            end.error = e.what();
        }
    }
}

void ProbeRun::RunPasses(RunEnd& end) {
    state_.ActiveWorkers = 0;
    {
        std::lock_guard<std::mutex> guard(state_.noteLock);
        state_.fatalError.clear();
    }
    int32_t queued;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        queued = table_.QueueCount();
    }
    int32_t loop = firstLoop_;
    observer_.PhaseChanged(RunPhase::Searching, queued);
    observer_.PassProgressed({loop, queued, 0});
    observer_.CountsChanged(state_.PassedGenes, state_.FailedGenes);
    {
        // A stop asked for during the preparation (a close of the window) holds for the run.
        std::lock_guard<std::mutex> guard(state_.waitLock);
        state_.Running = !stopRequested_;
    }
    rateClock_ = std::chrono::steady_clock::now();

    std::string error;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(table_.TableLock());
            if (!state_.Running || table_.QueueCount() == 0) break;
        }
        {
            std::lock_guard<std::mutex> guard(state_.noteLock);
            state_.probesWithoutReport = 0;
        }
        int32_t passSize;
        {
            std::lock_guard<std::mutex> guard(table_.TableLock());
            passSize = table_.QueueCount();
        }
        RunPass(loop);
        ++loop;
        observer_.PassProgressed({loop, passSize, passSize});
        WaitForAllJobs();

        std::lock_guard<std::mutex> guard(state_.noteLock);
        if (!state_.fatalError.empty()) {
            error = state_.fatalError;
            break;
        }
        // Without a single report in a whole pass, every further pass would fail the same
        // way: stop and say why instead of looping until the user gives up.
        if (dispatchedInPass_ > 0 && state_.probesWithoutReport == dispatchedInPass_) {
            error = "No probe of loop " + std::to_string(loop - 1) + " got a report from \"" +
                    FullPath(settings_.BlastLocation) + "\": " + state_.lastMissingReport.reason;
            break;
        }
    }
    // A resumed run whose journal holds every verdict runs no pass of its own.
    passesDone_ = std::max(loop - 1, resumedLoops_);
    state_.Running = false;
    observer_.CountsChanged(state_.PassedGenes, state_.FailedGenes);
    if (!error.empty()) {
        end.kind = RunEndKind::Failed;
        end.error = error;
    } else if (QueuedGenes() > 0) {
        end.kind = RunEndKind::Stopped;
    }
}

int32_t ProbeRun::MaxJobs() const {
    return std::max<int32_t>(1, settings_.ConcurrentSearches);
}

int32_t ProbeRun::SearchSize(int32_t passSize) const {
    const int32_t most = std::max<int32_t>(1, settings_.ProbesPerSearch);
    if (most == 1) return 1;
    // Enough searches to keep every job slot busy while the pass holds enough probes.
    const int32_t share = (passSize + MaxJobs() - 1) / MaxJobs();
    return std::clamp<int32_t>(share, 1, most);
}

void ProbeRun::RunPass(int32_t loop) {
    PassProgress progress;
    progress.loop = loop;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        progress.passSize = table_.QueueCount();
        QueueCursor = table_.QueueHead();
    }
    observer_.PassProgressed(progress);
    positionAtRate_ = 0;
    dispatchedInPass_ = 0;
    const int32_t perSearch = SearchSize(progress.passSize);

    while (QueueCursor) {
        {
            // Sleep while every job slot is taken; a job's end or a stop wakes us.
            std::unique_lock<std::mutex> lock(state_.waitLock);
            state_.wake.wait(
                lock, [this] { return !state_.Running || state_.ActiveWorkers < MaxJobs(); });
            if (!state_.Running) break;
        }
        ReapFinishedJobs();

        std::vector<JobProbe> probes;
        {
            // Move on before the job starts: the job may remove the entries it came from.
            std::lock_guard<std::mutex> guard(table_.TableLock());
            while (QueueCursor && static_cast<int32_t>(probes.size()) < perSearch) {
                QueueEntry* entry = QueueCursor;
                ProbeEntry* probe = entry->currentProbe;
                probes.push_back({entry->gene, probe, entry->gene->mark, probe->mark,
                                  &prepared_.Records[static_cast<size_t>(probe->record)]});
                QueueCursor = entry->next;
            }
        }
        const auto count = static_cast<int32_t>(probes.size());
        progress.dispatched += count;
        dispatchedInPass_ += count;
        observer_.PassProgressed(progress);
        Dispatch(std::move(probes), loop);

        if (progress.dispatched - positionAtRate_ >= 5) {
            const auto now = std::chrono::steady_clock::now();
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - rateClock_).count();
            observer_.RateMeasured(RateOf(ms, progress.dispatched - positionAtRate_));
            positionAtRate_ = progress.dispatched;
            rateClock_ = now;
        }
    }
}

void ProbeRun::Dispatch(std::vector<JobProbe> probes, int32_t loop) {
    const auto count = static_cast<int32_t>(probes.size());
    auto job = std::make_unique<TMyThread>(JobServices{settings_, state_, search_, recorder_},
                                           std::move(probes), loop);
    ++state_.ActiveWorkers;
    try {
        job->Start();
    } catch (const std::system_error& e) {
        // No thread, no job: its probes stay queued like those of a search without a report.
        --state_.ActiveWorkers;
        state_.NoteMissingReport(count, false,
                                 std::string("a worker thread could not be started: ") + e.what());
        return;
    }
    jobs_.push_back(std::move(job));
}

void ProbeRun::ReapFinishedJobs() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if ((*it)->Finished()) {
            (*it)->Join();
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
}

void ProbeRun::WaitForAllJobs() {
    {
        std::unique_lock<std::mutex> lock(state_.waitLock);
        state_.wake.wait(lock, [this] { return state_.ActiveWorkers == 0; });
    }
    for (auto& job : jobs_) job->Join();
    jobs_.clear();
}

}  // namespace pembrask
