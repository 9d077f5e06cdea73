#include "pipeline/run/ProbeRun.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/run/SearchJob.h"
#include "pipeline/search/ClusterSearch.h"

namespace pembrask {

namespace {

// Passes in a row without a single report after which a run gives up.
constexpr int32_t kPassesWithoutReport = 3;

}  // namespace

ProbeRun::ProbeRun(const RunSettings& settings, RunObserver& observer, RunOptions options)
    : settings_(settings),
      observer_(observer),
      options_(std::move(options)),
      tag_(NewRunTag()),
      search_(settings_, tag_),
      recorder_(settings_, table_, prepared_, observer_, options_.keepReports) {}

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
    recorder_.ResetCounts();
    RunEnd end;
    try {
        observer_.PhaseChanged(RunPhase::Reading, 0);
        const PreparationProblems problems = PrepareTable(settings_, observer_, prepared_, table_);
        if (!problems.Empty()) throw Error(problems.First());
        // The results table must not be one of the run's other files either.
        std::vector<RunFile> files = SettingsFiles(settings_);
        files.push_back({"Results table", options_.results});
        const std::vector<std::string> clashes = CheckDistinctFiles(files);
        if (!clashes.empty()) throw Error(clashes.front());
        // Until here no output file has been touched.
        if (options_.resume) {
            ResumeOutputs();
        } else {
            StartOutputs();
        }
        observer_.PhaseChanged(RunPhase::Treeing, prepared_.Table.genes);
        observer_.TablePrepared(prepared_.Records, prepared_.Table);
        observer_.PhaseChanged(RunPhase::Prepared, 0);
        end.prepared = true;
        RunPasses(end);
    } catch (const std::exception& e) {
        end.kind = RunEndKind::Failed;
        end.error = e.what();
    }
    end.passesDone = passesDone_;
    if (end.prepared) SecureOutputs(end);
    try {
        recorder_.CloseOutputs();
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
    recorder_.CreateOutputs(options_.results, Fingerprint(prepared_.InputCopy.Data()),
                            SettingsFingerprint(settings_));
}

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
                     [](const ProbeRecord* a, const ProbeRecord* b) { return a->pass < b->pass; });
    int32_t lines[3] = {0, 0, 0};
    for (const ProbeRecord* row : judged) {
        const auto found = byLine.find(row->line);
        ProbeRecord* record = found == byLine.end() ? nullptr : &prepared_.Records[found->second];
        GeneEntry* gene = record ? table_.FindGene(record->gene) : nullptr;
        if (!gene || record->sequence != row->sequence || !gene->probes ||
            gene->probes->record != record) {
            throw Error("The results table \"" + FullPath(path) +
                        "\" does not fit the probe table: "
                        "its row of line " +
                        std::to_string(row->line) + " cannot be taken over");
        }
        JobProbe probe{gene, gene->probes, record};
        ++lines[static_cast<int>(recorder_.Replay(probe, *row))];
        firstPass_ = std::max(firstPass_, row->pass);
        resumedPasses_ = std::max(resumedPasses_, row->pass);
    }
    recorder_.ReopenOutputs(lines[static_cast<int>(OutputLine::Passed)],
                            lines[static_cast<int>(OutputLine::Failed)], path);
}

void ProbeRun::SecureOutputs(RunEnd& end) {
    try {
        recorder_.SecureOutputs(prepared_.Records, QueuedGenes() == 0);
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
    int32_t pass = firstPass_;
    observer_.PhaseChanged(RunPhase::Searching, queued);
    observer_.PassProgressed({pass, queued, 0});
    observer_.CountsChanged(recorder_.PassedGenes(), recorder_.FailedGenes());
    {
        // A stop asked for during the preparation (a close of the window) holds for the run.
        std::lock_guard<std::mutex> guard(state_.waitLock);
        state_.Running = !stopRequested_;
    }
    rateClock_ = std::chrono::steady_clock::now();

    std::string error;
    int32_t passesWithoutReport = 0;  // in a row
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
        RunPass(pass);
        ++pass;
        observer_.PassProgressed({pass, passSize, passSize});
        WaitForAllJobs();

        std::lock_guard<std::mutex> guard(state_.noteLock);
        if (!state_.fatalError.empty()) {
            error = state_.fatalError;
            break;
        }
        // A pass without a single report may be bad luck (its searches killed from outside);
        // several in a row mean every further pass would fail the same way: stop and say why
        // instead of looping until the user gives up.
        const bool noReport =
            dispatchedInPass_ > 0 && state_.probesWithoutReport == dispatchedInPass_;
        passesWithoutReport = noReport ? passesWithoutReport + 1 : 0;
        if (passesWithoutReport == kPassesWithoutReport) {
            error = "No probe of loop " + std::to_string(pass - 1) + " got a report from \"" +
                    FullPath(settings_.BlastLocation) + "\": " + state_.lastMissingReport.reason;
            break;
        }
    }
    // A resumed run whose journal holds every verdict runs no pass of its own.
    passesDone_ = std::max(pass - 1, resumedPasses_);
    state_.Running = false;
    observer_.CountsChanged(recorder_.PassedGenes(), recorder_.FailedGenes());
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

void ProbeRun::RunPass(int32_t pass) {
    PassProgress progress;
    progress.pass = pass;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        progress.passSize = table_.QueueCount();
        queueCursor_ = table_.QueueHead();
    }
    observer_.PassProgressed(progress);
    positionAtRate_ = 0;
    dispatchedInPass_ = 0;
    const int32_t perSearch = SearchSize(progress.passSize);

    while (queueCursor_) {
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
            while (queueCursor_ && static_cast<int32_t>(probes.size()) < perSearch) {
                QueueEntry* entry = queueCursor_;
                ProbeEntry* probe = entry->currentProbe;
                probes.push_back({entry->gene, probe, probe->record});
                queueCursor_ = entry->next;
            }
        }
        const auto count = static_cast<int32_t>(probes.size());
        progress.dispatched += count;
        dispatchedInPass_ += count;
        observer_.PassProgressed(progress);
        Dispatch(std::move(probes), pass);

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

void ProbeRun::Dispatch(std::vector<JobProbe> probes, int32_t pass) {
    const auto count = static_cast<int32_t>(probes.size());
    auto job = std::make_unique<SearchJob>(JobServices{settings_, state_, search_, recorder_},
                                           std::move(probes), pass);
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
