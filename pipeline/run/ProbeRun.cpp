#include "pipeline/run/ProbeRun.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/run/DatabaseGenes.h"
#include "pipeline/judging/ReportSplitter.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/run/SettingSweep.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/run/SearchJob.h"
#include "pipeline/search/ClusterSearch.h"
#include "pipeline/search/DatabaseFiles.h"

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
      recorder_(settings_, prepared_, observer_, options_.keepReports) {}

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
    if (SearchesAhead()) {
        // A search of hundreds of probes may take minutes: it ends now, and its probes wait
        // for a later run like those never searched.
        state_.CancelSearches = true;
        if (UsesSlurm(settings_)) CancelClusterJobs(tag_);
    }
    state_.StopRunning();
}

void ProbeRun::StopNow() {
    {
        std::lock_guard<std::mutex> guard(state_.waitLock);
        stopRequested_ = true;
    }
    state_.CancelSearches = true;
    if (UsesSlurm(settings_)) CancelClusterJobs(tag_);
    state_.StopRunning();
}

void ProbeRun::CancelSearches() {
    if (UsesSlurm(settings_)) CancelClusterJobs(tag_);
}

int32_t ProbeRun::QueuedGenes() const {
    return table_.QueueCount();
}

int32_t ProbeRun::QueuedPassedGenes() const {
    int32_t passed = 0;
    for (const Gene& gene : table_.Genes()) passed += gene.Queued() && gene.state.passed ? 1 : 0;
    return passed;
}

std::vector<std::pair<const ProbeRecord*, std::string>> ProbeRun::ProbesWithoutKeptReport() {
    std::vector<std::pair<const ProbeRecord*, std::string>> probes;
    {
        std::lock_guard<std::mutex> guard(state_.noteLock);
        probes = state_.withoutKeptReport;
    }
    std::sort(probes.begin(), probes.end(),
              [](const auto& a, const auto& b) { return a.first->line < b.first->line; });
    return probes;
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
        // The results table, the report and the kept reports: each where it can be written,
        // and none of them one of the run's other files.
        const bool judgingAgain = !options_.judgeFrom.empty();
        const std::vector<std::string> clashes = CheckExtraRunFiles(
            settings_, {options_.results, options_.report,
                        judgingAgain ? options_.judgeFrom : options_.keepReports, !judgingAgain});
        if (!clashes.empty()) throw Error(clashes.front());
        ReadDatabaseGenes();
        database_ = std::make_unique<DatabaseFiles>(SearchedDatabase(settings_));
        databaseIdentity_ = database_->Identity();
        if (!options_.judgeFrom.empty()) SecureKeptReports();
        // Until here no output file has been touched.
        if (options_.resume) {
            ResumeOutputs();
        } else {
            StartOutputs();
        }
        observer_.PhaseChanged(RunPhase::Presenting, prepared_.Table.genes);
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
    // The searches' private folder goes with the run (a search of the next one makes another).
    search_.RemoveFolder();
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

void ProbeRun::ReadDatabaseGenes() {
    notices_.clear();
    std::string problem;
    const std::string database = SearchedDatabasePath(settings_);
    genes_ = GeneIndexOfDatabaseAt(database, problem);
    // A kept report is explained later with the database it was searched in.
    if (!options_.keepReports.empty()) {
        const std::string path = options_.keepReports + "/" + kKeptDatabaseFile;
        if (!WriteFileBytes(path, database + "\n")) throw CannotCreateFile(path, errno);
    }
    int32_t probes = 0;
    int32_t untold = 0;
    for (const ProbeRecord& record : prepared_.Records) {
        if (record.outcome == ProbeOutcome::Skipped) continue;
        ++probes;
        if (!genes_.Names(record.gene)) ++untold;
    }
    if (!settings_.FirstHitMustBeGene || untold == 0) return;
    const std::string check =
        "\"" + std::string(SettingOf(&RunSettings::FirstHitMustBeGene).caption) + "\"";
    if (untold == probes) {
        notices_.push_back(
            (problem.empty() ? "The database's titles name none of the table's genes (a whole "
                               "genome names none)"
                             : "The " + problem) +
            ": the own gene of a probe cannot be checked, and the verdicts are the rules' "
            "alone (" + check + " applies to none)");
    } else {
        notices_.push_back(std::to_string(untold) + " of " + std::to_string(probes) +
                           " probes name a gene that no title of the database names: their "
                           "own gene cannot be checked, and " + check +
                           " does not apply to them");
    }
    for (const std::string& notice : notices_) observer_.Noticed(notice);
}

void ProbeRun::SecureKeptReports() {
    std::map<int32_t, const ProbeRecord*> byLine;
    for (const ProbeRecord& record : prepared_.Records) byLine[record.line] = &record;
    // A probe searched now may fail, and its gene then needs the next one: again until the
    // judgement needs no report more, at most once per probe.
    for (size_t round = 0; round <= prepared_.Records.size(); ++round) {
        keptReports_ = std::make_unique<KeptReports>(options_.judgeFrom);
        RunObserver quiet;
        const SettingSweep sweep(settings_, *keptReports_, quiet);
        const auto missing = sweep.NeededWithoutReport(settings_);
        if (missing.empty()) return;
        if (!options_.searchMissing || state_.CancelSearches) {
            for (const auto& [record, why] : missing) {
                state_.NoteWithoutKeptReport(byLine.at(record->line), why);
            }
            throw Error(std::to_string(missing.size()) +
                        (missing.size() == 1 ? " probe has" : " probes have") +
                        " no kept report in \"" + FullPath(options_.judgeFrom) +
                        "\" that judging again needs, so no output file was changed (search " +
                        (missing.size() == 1 ? "it" : "them") + " first to judge again)");
        }
        std::vector<SearchQuery> queries;
        for (const auto& [record, why] : missing) {
            queries.push_back({SearchJob::QueryTitle(*record), record->sequence});
        }
        observer_.Noticed("Searching " + std::to_string(queries.size()) +
                          (queries.size() == 1 ? " probe" : " probes") +
                          " without a kept report before judging again");
        const SearchOutcome search = search_.Run(queries, "missing", 0, {}, &state_.CancelSearches);
        if (!search.gotReport) {
            throw Error("The search of the probes without a kept report brought no report: " +
                        search.missingReason + "; no output file was changed");
        }
        const std::vector<ReportPart> parts = SplitReport(search.report);
        const auto byTitle = WholePartsByTitle(parts);
        for (const auto& [record, why] : missing) {
            const auto part = byTitle.find(SearchJob::QueryTitle(*record));
            if (queries.size() == 1) {
                KeptReports::Keep(options_.judgeFrom, *record, search.report);
            } else if (part != byTitle.end()) {
                KeptReports::Keep(options_.judgeFrom, *record, part->second);
            } else {
                throw Error("The search of the probes without a kept report lacks the part of " +
                            SearchJob::QueryTitle(*record) + "; no output file was changed");
            }
        }
    }
}

void ProbeRun::StartOutputs() {
    recorder_.CreateOutputs(options_.results, {Fingerprint(prepared_.InputCopy.Data()),
                                               SettingsFingerprint(settings_), databaseIdentity_});
}

void ProbeRun::ResumeOutputs() {
    const std::string& path = options_.results;
    const JournalContents journal = ReadJournal(path);
    const std::string of = " the results table \"" + FullPath(path) + "\" was made with";
    if (journal.key.table != Fingerprint(prepared_.InputCopy.Data())) {
        throw Error("The probe table \"" + FullPath(settings_.InputFilename) + "\" is not the one" +
                    of + ", so its run cannot be continued (run without --resume to start afresh)");
    }
    if (journal.key.settings != SettingsFingerprint(settings_)) {
        throw Error("The settings are not those" + of +
                    " (the rules, the strands, the hit summary, Find All Possible Probes, the "
                    "database or the output files differ), so its run cannot be continued (run "
                    "without --resume to start afresh)");
    }
    // A journal written before the database was part of its key tells nothing of it.
    if (!journal.key.database.empty() && journal.key.database != databaseIdentity_) {
        throw Error("The database \"" + FullPath(settings_.BlastDataLib) + "\" is not the one" +
                    of + ": it was made again, or its files were changed, since. Its verdicts "
                    "and new ones would mix two databases, so its run cannot be continued (run "
                    "without --resume to check every probe against the database as it is now)");
    }

    std::map<int32_t, size_t> byLine;
    for (size_t i = 0; i < prepared_.Records.size(); ++i) byLine[prepared_.Records[i].line] = i;
    // Each gene's probes are tried in one order, one per pass: replayed pass by pass, every
    // judged probe is its gene's current one again.
    std::vector<const ProbeRecord*> judged;
    for (const ProbeRecord& row : journal.judged) judged.push_back(&row);
    std::stable_sort(judged.begin(), judged.end(),
                     [](const ProbeRecord* a, const ProbeRecord* b) { return a->pass < b->pass; });
    for (const ProbeRecord* row : judged) {
        const auto found = byLine.find(row->line);
        ProbeRecord* record = found == byLine.end() ? nullptr : &prepared_.Records[found->second];
        Gene* gene = record ? table_.FindGene(record->gene) : nullptr;
        if (!gene || record->sequence != row->sequence || !gene->Queued() ||
            gene->Current() != record) {
            throw Error("The results table \"" + FullPath(path) +
                        "\" does not fit the probe table: "
                        "its row of line " +
                        std::to_string(row->line) + " cannot be taken over");
        }
        JobProbe probe{gene, record};
        recorder_.Replay(probe, *row);
        firstPass_ = std::max(firstPass_, row->pass);
        resumedPasses_ = std::max(resumedPasses_, row->pass);
    }
    recorder_.ReopenOutputs(path);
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
    const int32_t queued = table_.QueueCount();
    int32_t pass = firstPass_;
    observer_.PhaseChanged(RunPhase::Searching, queued);
    observer_.PassProgressed({pass, queued, 0});
    observer_.CountsChanged(recorder_.PassedGenes(), recorder_.FailedGenes());
    {
        // A stop asked for during the preparation (a close of the window) holds for the run.
        std::lock_guard<std::mutex> guard(state_.waitLock);
        state_.Running = !stopRequested_;
        state_.CancelSearches = stopRequested_ && SearchesAhead();
    }
    rateClock_ = std::chrono::steady_clock::now();
    searchedInRun_ = 0;
    loopShown_ = 0;
    if (SearchesAhead()) {
        RunAhead(end);
        return;
    }

    std::string error;
    int32_t passesWithoutReport = 0;  // in a row
    for (;;) {
        // Between passes: no job is alive.
        if (!state_.Running || table_.QueueCount() == 0) break;
        {
            std::lock_guard<std::mutex> guard(state_.noteLock);
            state_.probesWithoutReport = 0;
        }
        RunPass(pass);
        ++pass;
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

int32_t ProbeRun::SearchSize(int32_t waiting, int32_t most, int32_t slots, bool othersRunning) {
    most = std::max<int32_t>(1, most);
    slots = std::max<int32_t>(1, slots);
    // Searches of up to "Probes per Search" probes; when fewer wait than would fill every
    // slot, a share of them, so that the last searches end about together.
    int32_t share = std::clamp<int32_t>((waiting + slots - 1) / slots, 1, most);
    if (!othersRunning) return share;
    // While other searches run, slots free one at a time: a third, then a third of the rest
    // and so on would end a table in a trail of ever smaller searches, each paying a blastn
    // start and a database scan of its own. Then no search takes less than a fifth of a full
    // one, nor leaves less than that behind.
    const int32_t least = std::max<int32_t>(1, most / 5);
    share = std::max(share, least);
    if (waiting - share < least) share = waiting <= most ? waiting : waiting - least;
    return std::max<int32_t>(1, std::min(share, waiting));
}

void ProbeRun::RunPass(int32_t pass) {
    PassProgress progress;
    progress.pass = pass;
    progress.passSize = table_.QueueCount();
    // The genes queued at the start of the pass, in search order. The jobs of the pass change
    // only the genes behind the cursor: those it has handed out.
    std::vector<Gene>& genes = table_.Genes();
    const auto skipDone = [this, &genes] {
        while (queueCursor_ < genes.size() && !genes[queueCursor_].Queued()) ++queueCursor_;
    };
    queueCursor_ = 0;
    skipDone();
    observer_.PassProgressed(progress);
    positionAtRate_ = 0;
    dispatchedInPass_ = 0;
    const int32_t perSearch =
        SearchSize(progress.passSize, settings_.ProbesPerSearch, MaxJobs(), false);

    while (queueCursor_ < genes.size()) {
        {
            // Sleep while every job slot is taken; a job's end or a stop wakes us.
            std::unique_lock<std::mutex> lock(state_.waitLock);
            state_.wake.wait(
                lock, [this] { return !state_.Running || state_.ActiveWorkers < MaxJobs(); });
            if (!state_.Running) break;
        }
        ReapFinishedJobs();

        std::vector<JobProbe> probes;
        // Move on before the job starts: from then on the job changes its genes.
        while (queueCursor_ < genes.size() && static_cast<int32_t>(probes.size()) < perSearch) {
            Gene& gene = genes[queueCursor_++];
            probes.push_back({&gene, gene.Current()});
            skipDone();
        }
        const auto count = static_cast<int32_t>(probes.size());
        progress.dispatched += count;
        dispatchedInPass_ += count;
        observer_.PassProgressed(progress);
        Dispatch(std::move(probes));

        searchedInRun_ += count;
        if (progress.dispatched - positionAtRate_ >= 5) {
            // What the run achieves since its start, not the burst of one search's probes.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - rateClock_)
                                .count();
            observer_.RateMeasured(RateOf(ms, searchedInRun_));
            positionAtRate_ = progress.dispatched;
        }
    }
}

void ProbeRun::Dispatch(std::vector<JobProbe> probes) {
    const auto count = static_cast<int32_t>(probes.size());
    auto job = std::make_unique<SearchJob>(
        JobServices{settings_, state_, search_, recorder_, genes_, keptReports_.get(),
                    database_.get(), databaseIdentity_},
        probes, !SearchesAhead());
    ++state_.ActiveWorkers;
    try {
        job->Start();
    } catch (const std::system_error& e) {
        // No thread, no job: its probes stay queued like those of a search without a report.
        --state_.ActiveWorkers;
        state_.NoteMissingReport(count, false,
                                 std::string("a worker thread could not be started: ") + e.what());
        if (SearchesAhead()) {
            inFlightAhead_ += count;  // as if started, and ended without a report
            for (JobProbe& probe : probes) NoteNoReportAhead(probe);
        } else {
            for (JobProbe& probe : probes) ++probe.record->searchesWithoutReport;
        }
        return;
    }
    if (SearchesAhead()) inFlightAhead_ += count;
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

void ProbeRun::QueueFirstSearches() {
    std::vector<Gene>& genes = table_.Genes();
    if (!settings_.GetAllProbes) {
        for (Gene& gene : genes) {
            if (gene.Queued()) toSearch_.push_back({&gene, gene.Current()});
        }
        return;
    }
    // Every probe will be searched: the genes' first probes first, then their second ones,
    // so that each gene's probes come in roughly in the order they are recorded.
    for (int32_t round = 0;; ++round) {
        bool any = false;
        for (Gene& gene : genes) {
            if (gene.state.probesLeft <= round) continue;
            const size_t at = gene.probes.size() - static_cast<size_t>(gene.state.probesLeft - round);
            toSearch_.push_back({&gene, gene.probes[at]});
            any = true;
        }
        if (!any) break;
    }
}

void ProbeRun::RunAhead(RunEnd& end) {
    toSearch_.clear();
    judgedAhead_.clear();
    inFlightAhead_ = 0;
    streaks_.clear();
    reportEpoch_ = 0;
    highestLoopSearched_ = 0;
    judgedInRun_ = 0;
    judgedAtRate_ = 0;
    waitingAside_.clear();
    QueueFirstSearches();
    ReportAheadProgress();

    std::string error;
    for (;;) {
        {
            // Sleep while nothing can start and no job has ended; a job's end or a stop wakes.
            std::unique_lock<std::mutex> lock(state_.waitLock);
            state_.wake.wait(lock, [this] {
                if (state_.Running && state_.ActiveWorkers < MaxJobs() && !toSearch_.empty()) {
                    return true;
                }
                if (state_.ActiveWorkers == 0) return true;
                for (const auto& job : jobs_) {
                    if (job->Finished()) return true;
                }
                return false;
            });
        }
        // The results of the jobs that ended, in the order they were started.
        bool tookAny = false;
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if (!(*it)->Finished()) {
                ++it;
                continue;
            }
            (*it)->Join();
            TakeResults(**it);
            it = jobs_.erase(it);
            tookAny = true;
        }
        if (tookAny) ReportAheadProgress();
        {
            std::lock_guard<std::mutex> guard(state_.noteLock);
            if (!state_.fatalError.empty()) {
                error = state_.fatalError;
                break;
            }
        }
        // Three whole rounds of searches in a row without a single report: every further
        // search would fail the same way. Stop and say why instead of searching on for ever.
        if (toSearch_.empty() && inFlightAhead_ == 0 && !waitingAside_.empty()) {
            std::lock_guard<std::mutex> guard(state_.noteLock);
            int32_t lowest = 0;
            for (const JobProbe& probe : waitingAside_) {
                // The loop its last search would have been judged in.
                const int32_t loop = probe.gene->attempts + probe.record->searchesWithoutReport;
                lowest = lowest == 0 ? loop : std::min(lowest, loop);
            }
            error = "No probe of loop " + std::to_string(std::max(lowest, 1)) +
                    " got a report from \"" + FullPath(settings_.BlastLocation) +
                    "\": " + state_.lastMissingReport.reason;
            break;
        }
        if (!state_.Running) {
            if (jobs_.empty()) break;
            continue;  // the stopped searches end within moments
        }
        if (toSearch_.empty() && jobs_.empty()) break;
        // Fill every free job slot.
        const int32_t perSearch =
            SearchSize(static_cast<int32_t>(toSearch_.size()), settings_.ProbesPerSearch, MaxJobs(),
                       state_.ActiveWorkers > 0);
        while (!toSearch_.empty() && state_.ActiveWorkers < MaxJobs() && state_.Running) {
            std::vector<JobProbe> probes;
            while (!toSearch_.empty() && static_cast<int32_t>(probes.size()) < perSearch) {
                probes.push_back(toSearch_.front());
                toSearch_.pop_front();
            }
            Dispatch(std::move(probes));
        }
    }
    // Ended searches leave nothing running behind the run.
    if (!jobs_.empty()) state_.CancelSearches = true;
    WaitForAllJobs();
    state_.Running = false;

    int32_t highest = std::max(resumedPasses_, highestLoopSearched_);
    for (const ProbeRecord& record : prepared_.Records) {
        if (record.outcome == ProbeOutcome::Passed || record.outcome == ProbeOutcome::Failed) {
            highest = std::max(highest, record.pass);
        }
    }
    passesDone_ = highest;
    observer_.PassProgressed({std::max(highest, 1), judgedInRun_, judgedInRun_});
    observer_.CountsChanged(recorder_.PassedGenes(), recorder_.FailedGenes());
    if (!error.empty()) {
        end.kind = RunEndKind::Failed;
        end.error = error;
    } else if (QueuedGenes() > 0) {
        end.kind = RunEndKind::Stopped;
        const size_t withoutReport = ProbesWithoutKeptReport().size();
        if (!stopRequested_ && withoutReport > 0) {
            end.kind = RunEndKind::Failed;
            end.error = "Judged again incompletely: " + std::to_string(withoutReport) +
                        " probes have no kept report in \"" + FullPath(options_.judgeFrom) +
                        "\", so " + std::to_string(QueuedGenes()) +
                        " genes were not checked to their end";
        } else if (!stopRequested_) {
            end.kind = RunEndKind::Failed;
            end.error = "The run ended with " + std::to_string(QueuedGenes()) +
                        " genes not checked to their end and nothing left to search";
        }
    }
}

void ProbeRun::NoteNoReportAhead(const JobProbe& probe) {
    --inFlightAhead_;
    ProbeRecord* record = probe.record;
    ++record->searchesWithoutReport;
    highestLoopSearched_ =
        std::max(highestLoopSearched_, probe.gene->attempts + record->searchesWithoutReport);
    NoReportStreak& streak = streaks_[record];
    if (streak.epoch != reportEpoch_) streak = {reportEpoch_, 0};
    if (!state_.Running) return;
    if (++streak.count < kPassesWithoutReport) {
        toSearch_.push_back(probe);
    } else {
        waitingAside_.push_back(probe);
    }
}

void ProbeRun::TakeResults(SearchJob& job) {
    std::vector<Gene*> touched;
    for (JobResult& result : job.Results()) {
        ProbeRecord* record = result.probe.record;
        switch (result.result) {
            case SearchResult::Judged:
                --inFlightAhead_;
                judgedAhead_[record] = std::move(result.outcome);
                touched.push_back(result.probe.gene);
                break;
            case SearchResult::NoReport:
                NoteNoReportAhead(result.probe);
                break;
            case SearchResult::Recorded:
            case SearchResult::Cancelled:
            case SearchResult::NoKeptReport:
                --inFlightAhead_;
                break;
        }
    }
    // A gene appears once per probe judged; recording it once is enough. The genes are
    // recorded in the order of their first lines in the table (the order they were read in).
    std::sort(touched.begin(), touched.end(), [](const Gene* a, const Gene* b) {
        return a->probes.back()->line < b->probes.back()->line;
    });
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (Gene* gene : touched) RecordInOrder(*gene);
    if (!touched.empty()) {
        // A report came: every streak starts again, and the probes aside are searched again.
        ++reportEpoch_;
        toSearch_.insert(toSearch_.end(), waitingAside_.begin(), waitingAside_.end());
        waitingAside_.clear();
    }
}

void ProbeRun::RecordInOrder(Gene& gene) {
    while (gene.Queued()) {
        ProbeRecord* record = gene.Current();
        const auto judged = judgedAhead_.find(record);
        if (judged == judgedAhead_.end()) return;
        const ScanOutcome outcome = std::move(judged->second);
        judgedAhead_.erase(judged);
        JobProbe probe{&gene, record};
        try {
            recorder_.Record(probe, outcome);
        } catch (const Error& e) {
            state_.NoteFatalError(e.what());
            return;
        }
        ++judgedInRun_;
        // With "Get All Probes" off a gene's next probe is searched only once the one before
        // it has failed; then it is certain.
        if (gene.Queued() && !settings_.GetAllProbes) toSearch_.push_back({&gene, gene.Current()});
    }
}

void ProbeRun::ReportAheadProgress() {
    int32_t lowest = 0;
    int32_t left = 0;
    for (const Gene& gene : table_.Genes()) {
        if (!gene.Queued()) continue;
        const int32_t loop = gene.attempts + 1 + gene.Current()->searchesWithoutReport;
        lowest = lowest == 0 ? loop : std::min(lowest, loop);
        left += gene.state.probesLeft;
    }
    // The loop shown never goes back: once every gene is done, or while a gene's search is
    // tried again, the label keeps the highest loop it has said.
    loopShown_ = std::max({loopShown_, lowest, 1});
    observer_.PassProgressed({loopShown_, judgedInRun_ + left, judgedInRun_});
    if (judgedInRun_ - judgedAtRate_ >= 5) {
        // What the run achieves since its start, not the burst of one search's verdicts.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - rateClock_)
                            .count();
        observer_.RateMeasured(RateOf(ms, judgedInRun_));
        judgedAtRate_ = judgedInRun_;
    }
}

}  // namespace pembrask
