#include "pipeline/ProbeRun.h"

#include <algorithm>
#include <system_error>

#include "pipeline/Errors.h"
#include "pipeline/Socket2FileThread.h"

namespace pembrask {

ProbeRun::ProbeRun(const RunSettings& settings, ResultTree& tree, RunObserver& observer,
                   RunOptions options)
    : settings_(settings),
      tree_(tree),
      observer_(observer),
      options_(std::move(options)),
      search_(settings_),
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
    RunEnd end;
    try {
        PrepareRun(settings_, table_, tree_, observer_, prepared_, [this] {
            if (!options_.results.empty()) {
                journal_.Create(options_.results, Fingerprint(prepared_.InputCopy.Data()),
                                SettingsFingerprint(settings_));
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

void ProbeRun::SecureOutputs(RunEnd& end) {
    try {
        prepared_.PassedFile.Sync();
        prepared_.FailedFile.Sync();
        if (journal_.IsOpen()) journal_.Finish(prepared_.Records);
    } catch (const Error& e) {
        if (end.kind != RunEndKind::Failed) {
            end.kind = RunEndKind::Failed;
            end.error = e.what();
        }
    }
}

void ProbeRun::RunPasses(RunEnd& end) {
    state_.ActiveWorkers = 0;
    state_.PassedGenes = 0;
    state_.FailedGenes = 0;
    {
        std::lock_guard<std::mutex> guard(state_.noteLock);
        state_.fatalError.clear();
    }
    int32_t queued;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        queued = table_.QueueCount();
    }
    int32_t loop = 1;
    observer_.PhaseChanged(RunPhase::Searching, queued);
    observer_.PassProgressed({loop, queued, 0});
    observer_.CountsChanged(0, 0);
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
    passesDone_ = loop - 1;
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
