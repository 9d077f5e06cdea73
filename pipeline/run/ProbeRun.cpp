/*
 * Drives one run on its own thread. It prepares the probe table, checks the output files and the
 * database, then either starts fresh outputs or replays the journal of an interrupted run. It then
 * hands probes to SearchJob threads in batches. Each gene's probes are tried one per loop, and
 * reports come back in any order. They wait in judged_ and ready_ until RecordReady records them
 * loop by loop, in table order. genesAt_ counts the queued genes at each loop, and its lowest key
 * is the loop being recorded. Jobs reach the run through state_: events and the wake condition
 * under waitLock, and the in-flight texts under noteLock.
 */
#include "pipeline/run/ProbeRun.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <system_error>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/run/DatabaseGenes.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/run/SettingSweep.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/run/SearchJob.h"
#include "pipeline/run/SearchSizing.h"
#include "pipeline/run/SearchSource.h"
#include "pipeline/search/ClusterSearch.h"
#include "pipeline/table/ProbeRecord.h"
#include "pipeline/search/DatabaseFiles.h"

namespace pembrask {

namespace {

// Passes in a row without a single report after which a run gives up.
constexpr int32_t kLoopsWithoutReport = 3;

}  // namespace

ProbeRun::ProbeRun(const RunSettings& settings, RunObserver& observer, RunOptions options)
    : settings_(settings),
      observer_(observer),
      options_(std::move(options)),
      tag_(NewRunTag()),
      recorder_(settings_, prepared_, observer_, options_.keepReports),
      blastSource_(MakeBlastSource(settings_, tag_)) {}

// Searches are ended, not left to finish. The run thread and any job threads still listed are then
// joined, so none of them outlives the object it points into.
ProbeRun::~ProbeRun() {
    Stop(RunningSearches::End);
    Join();
    for (auto& job : jobs_) job->Join();
}

void ProbeRun::Start() {
    // A std::thread that is still joinable cannot be assigned over without std::terminate, so a
    // previous run's thread is joined first.
    Join();
    busy_ = true;
    thread_ = std::thread([this] { Run(); });
}

void ProbeRun::Join() {
    if (thread_.joinable()) thread_.join();
}

RunningSearches SearchesOnStop(const RunSettings& settings) {
    // With one probe per search a stop lets running searches finish; with several per search, they
    // are ended.
    return settings.ProbesPerSearch == 1 ? RunningSearches::Finish : RunningSearches::End;
}

// stopEnds_ only ever turns on: a later Stop with Finish does not undo an earlier End. Both flags
// are written under waitLock, and RunSearches reads them under that lock when it starts, so a stop
// asked during preparation is not lost.
void ProbeRun::Stop(RunningSearches alive) {
    {
        std::lock_guard<std::mutex> guard(state_.waitLock);
        stopRequested_ = true;
        stopEnds_ = stopEnds_ || alive == RunningSearches::End;
    }
    if (alive == RunningSearches::End) {
        state_.CancelSearches = true;
        blastSource_->CancelAlive();
    }
    state_.StopRunning();
}

void ProbeRun::CancelSearches() {
    blastSource_->CancelAlive();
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
    // A copy sorted by table line, so the caller gets the probes in table order.
    std::vector<std::pair<const ProbeRecord*, std::string>> probes = withoutKeptReport_;
    std::sort(probes.begin(), probes.end(),
              [](const auto& a, const auto& b) { return a.first->line < b.first->line; });
    return probes;
}

// Dispatch adds an entry per probe and TakeResults removes it, both under noteLock; each text is
// "gene sequence".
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
        // When judging again, the kept-reports folder checked is the one reports are read from;
        // otherwise it is the one they will be kept in.
        const std::vector<std::string> clashes = CheckExtraRunFiles(
            settings_, {options_.results, options_.report,
                        judgingAgain ? options_.judgeFrom : options_.keepReports, !judgingAgain});
        if (!clashes.empty()) throw Error(clashes.front());
        ReadDatabaseGenes();
        // Its identity goes into the journal key (StartOutputs) and is checked when a run is
        // resumed (ResumeOutputs).
        database_ = std::make_unique<DatabaseFiles>(SearchedDatabase(settings_));
        databaseIdentity_ = database_->Identity();
        sizing_ = std::make_unique<SearchSizing>(
            settings_.ProbesPerSearch, MaxJobs(),
            SearchCost::OfDatabase(SearchCost::DatabaseLetters(SearchedDatabase(settings_)),
                                   settings_.Cluster == "slurm"));
        // SecureKeptReports may search for missing reports, and throws before any output file is
        // opened. A failure there leaves earlier outputs as they were.
        if (!options_.judgeFrom.empty()) {
            SecureKeptReports();
            keptSource_ = MakeKeptReportSource(*keptReports_);
        }
        // Until here no output file has been touched.
        if (options_.resume) {
            ResumeOutputs();
        } else {
            StartOutputs();
        }
        observer_.PhaseChanged(RunPhase::Presenting, prepared_.Table.genes);
        observer_.TablePrepared(prepared_.Records, prepared_.Table);
        observer_.PhaseChanged(RunPhase::Prepared, 0);
        // Set only once outputs exist and the table was shown; SecureOutputs below runs only then.
        end.prepared = true;
        RunSearches(end);
    } catch (const std::exception& e) {
        end.kind = RunEndKind::Failed;
        end.error = e.what();
    }
    end.loopsDone = loopsDone_;
    if (end.prepared) SecureOutputs(end);
    // The searches' private folder goes with the run (a search of the next one makes another).
    blastSource_->Finish();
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
    // A failed title read does not stop the run: genes_ is then empty, and `problem` is told in
    // the notice below.
    genes_ = GeneIndexOfDatabaseAt(database, problem);
    // A kept report is explained later with the database it was searched in.
    if (!options_.keepReports.empty()) {
        const std::string path = options_.keepReports + "/" + kKeptDatabaseFile;
        if (!WriteFileBytes(path, database + "\n")) throw CannotCreateFile(path, errno);
    }
    int32_t probes = 0;
    int32_t untold = 0;
    // Skipped probes are not counted. Example: 40 probes of which 10 name a gene no title names
    // gives "10 of 40 probes name a gene...". With all 40 unnamed, the notice speaks of the whole
    // table, with `problem` when the titles could not be read.
    for (const ProbeRecord& record : prepared_.Records) {
        if (record.outcome == ProbeOutcome::Skipped) continue;
        ++probes;
        if (!genes_.Names(record.gene)) ++untold;
    }
    // No notice when the check is off, or when the titles name every probe's gene (also when there
    // are no probes).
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
    // The probes listed for ProbesWithoutKeptReport are this run's prepared records, found by
    // line.
    for (const ProbeRecord& record : prepared_.Records) byLine[record.line] = &record;
    // A probe searched now may fail, and its gene then needs the next one: again until the
    // judgement needs no report more, at most once per probe.
    for (size_t round = 0; round <= prepared_.Records.size(); ++round) {
        // Each round lists the folder and reads its note anew, so the reports kept in the round
        // before are found.
        keptReports_ = std::make_unique<KeptReports>(options_.judgeFrom);
        // The sweep reports to a bare RunObserver of its own, not to observer_.
        RunObserver quiet;
        const SettingSweep sweep(settings_, *keptReports_, quiet);
        const auto missing = sweep.NeededWithoutReport(settings_);
        if (missing.empty()) return;
        // When missing searches are not allowed, or a stop is ending searches, the probes lacking
        // a report are listed and the run fails before any output is touched.
        if (!options_.searchMissing || state_.CancelSearches) {
            for (const auto& [record, why] : missing) {
                withoutKeptReport_.emplace_back(byLine.at(record->line), why);
            }
            throw Error(std::to_string(missing.size()) +
                        (missing.size() == 1 ? " probe has" : " probes have") +
                        " no kept report in \"" + FullPath(options_.judgeFrom) +
                        "\" that judging again needs, so no output file was changed (search " +
                        (missing.size() == 1 ? "it" : "them") + " first to judge again)");
        }
        SearchRequest request;
        for (const auto& [record, why] : missing) request.probes.push_back(record);
        request.number = "missing";
        request.cancel = &state_.CancelSearches;
        observer_.Noticed("Searching " + std::to_string(missing.size()) +
                          (missing.size() == 1 ? " probe" : " probes") +
                          " without a kept report before judging again");
        // This goes through the BLAST source: keptSource_ is made only after this returns.
        const SearchReports reports = blastSource_->Search(request);
        if (reports.whole.empty()) {
            throw Error("The search of the probes without a kept report brought no report: " +
                        (reports.cancelled ? std::string("it was stopped")
                                           : reports.missingReason) +
                        "; no output file was changed");
        }
        // parts[i] is taken as the report of missing[i], in the order the probes were requested.
        // Each part is kept with Keep, so the next round's sweep finds it.
        for (size_t i = 0; i < missing.size(); ++i) {
            if (!reports.parts[i]) {
                throw Error("The search of the probes without a kept report lacks the part of " +
                            QueryTitle(*missing[i].first) + "; no output file was changed");
            }
            KeptReports::Keep(options_.judgeFrom, *missing[i].first, *reports.parts[i]);
        }
    }
}

void ProbeRun::StartOutputs() {
    // The key holds the input table's fingerprint, the settings' fingerprint and the database
    // identity: the three that ResumeOutputs compares.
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
    // Maps each table line to its index in Records.
    for (size_t i = 0; i < prepared_.Records.size(); ++i) byLine[prepared_.Records[i].line] = i;
    // Each gene's probes are tried in one order, one per loop: replayed loop by loop, every
    // judged probe is its gene's current one again.
    std::vector<const ProbeRecord*> judged;
    for (const ProbeRecord& row : journal.judged) judged.push_back(&row);
    // stable_sort keeps rows of one loop in journal order. Example: rows of loops 2, 1, 1 replay
    // both loop-1 rows first, then the loop-2 row. By then Replay has moved its gene's current
    // probe on, so that row can match it.
    std::stable_sort(judged.begin(), judged.end(),
                     [](const ProbeRecord* a, const ProbeRecord* b) { return a->loop < b->loop; });
    for (const ProbeRecord* row : judged) {
        const auto found = byLine.find(row->line);
        ProbeRecord* record = found == byLine.end() ? nullptr : &prepared_.Records[found->second];
        Gene* gene = record ? table_.FindGene(record->gene) : nullptr;
        // A row is refused when its line is gone, its sequence differs, its gene is no longer
        // queued, or the gene's current probe is another. In each case the journal does not fit
        // this table.
        if (!gene || record->sequence != row->sequence || !gene->Queued() ||
            gene->Current() != record) {
            throw Error("The results table \"" + FullPath(path) +
                        "\" does not fit the probe table: "
                        "its row of line " +
                        std::to_string(row->line) + " cannot be taken over");
        }
        JobProbe probe{gene, record};
        recorder_.Replay(probe, *row);
        // Ends as the highest loop in the journal, which RunSearches shows as the loop going on.
        resumedLoops_ = std::max(resumedLoops_, row->loop);
    }
    recorder_.ReopenOutputs(path);
}

void ProbeRun::SecureOutputs(RunEnd& end) {
    try {
        recorder_.SecureOutputs(prepared_.Records, QueuedGenes() == 0);
    } catch (const Error& e) {
        // An error securing outputs only replaces a run that had not failed; an earlier failure
        // stays the one told.
        if (end.kind != RunEndKind::Failed) {
            end.kind = RunEndKind::Failed;
            end.error = e.what();
        }
    }
}

int32_t ProbeRun::MaxJobs() const {
    // A setting of 0 or below still allows one job.
    return std::max<int32_t>(1, settings_.ConcurrentSearches);
}

bool ProbeRun::SearchesAhead() const {
    // Searches run ahead of recording when several probes share a search, or when reports come
    // from the kept folder. Otherwise probes are searched loop by loop.
    return settings_.ProbesPerSearch != 1 || keptSource_ != nullptr;
}

int32_t ProbeRun::LoopOf(const Gene& gene) {
    // Example: a gene last recorded in loop 3 whose current probe had two searches without a
    // report is in loop 3 + 1 + 2 = 6.
    return gene.lastLoop + 1 + gene.Current()->searchesWithoutReport;
}

int32_t ProbeRun::LoopInRecord() const {
    // INT32_MAX when no gene is queued, so every key of toSearch_ lies at or below it in
    // Searchable.
    return genesAt_.empty() ? INT32_MAX : genesAt_.begin()->first;
}

void ProbeRun::Queue(const JobProbe& probe) {
    const Gene& gene = *probe.gene;
    // The gene's current probe is in its loop; a later one in the loop it would be in if
    // every probe before it failed at its first search.
    const auto current = static_cast<int32_t>(gene.probes.size()) - gene.state.probesLeft;
    // Example: 5 probes, 3 left, so the current position is 2. With lastLoop 3 and no failed
    // searches, LoopOf is 4. The probe at position 4, with one search without a report, goes to
    // loop 4 + 2 + 1 = 7. The current probe's own failures are already in LoopOf, so they are not
    // added twice.
    const int32_t loop =
        LoopOf(gene) + (probe.position - current) +
        (probe.record == gene.Current() ? 0 : probe.record->searchesWithoutReport);
    // toSearch_ is ordered by loop, and StartSearches takes from its lowest loop first;
    // waitingCount_ counts every probe queued in it.
    toSearch_[loop].push_back(probe);
    ++waitingCount_;
}

JobProbe ProbeRun::CurrentProbe(Gene& gene) {
    // The position is the index of the current probe in gene.probes: the probes already tried lie
    // before it.
    return {&gene, gene.Current(),
            static_cast<int32_t>(gene.probes.size()) - gene.state.probesLeft};
}

int32_t ProbeRun::Searchable() const {
    if (SearchesAhead()) return waitingCount_;
    // Loop by loop: only the probes of the loop being recorded.
    const int32_t loop = LoopInRecord();
    int32_t count = 0;
    for (auto it = toSearch_.begin(); it != toSearch_.end() && it->first <= loop; ++it) {
        count += static_cast<int32_t>(it->second.size());
    }
    return count;
}

void ProbeRun::QueueFirstSearches() {
    std::vector<Gene>& genes = table_.Genes();
    for (Gene& gene : genes) {
        if (gene.Queued()) Queue(CurrentProbe(gene));
    }
    // Without "Find All Possible Probes", a gene's later probes are queued one at a time, as each
    // one before it fails (TakeResults).
    if (!SearchesAhead() || !settings_.FindAllProbes) return;
    // Every probe will be searched: the genes' first probes first, then their second ones,
    // so that each gene's probes come in roughly in the order they are recorded.
    for (int32_t round = 1;; ++round) {
        bool any = false;
        for (Gene& gene : genes) {
            // Example: a gene at position 2 with 3 probes left gets positions 3 and 4 in rounds 1
            // and 2, and is skipped from round 3. The loop ends at the first round that queues
            // nothing.
            if (gene.state.probesLeft <= round) continue;
            const auto at = static_cast<int32_t>(gene.probes.size()) - gene.state.probesLeft + round;
            Queue({&gene, gene.probes[static_cast<size_t>(at)], at});
            any = true;
        }
        if (!any) break;
    }
}

void ProbeRun::RunSearches(RunEnd& end) {
    state_.ActiveWorkers = 0;
    state_.Searching = 0;
    searchedSeconds_ = 0;
    searchedProbes_ = 0;
    // Every per-run tally starts from zero here, whatever an earlier run left.
    toSearch_.clear();
    waitingCount_ = 0;
    judged_.clear();
    unjudgeable_.clear();
    withoutKeptReport_.clear();
    genesAt_.clear();
    ready_.clear();
    inFlight_ = 0;
    probesLeft_ = 0;
    streaks_.clear();
    reportEpoch_ = 0;
    waitingAside_.clear();
    lastMissingReason_.clear();
    highestLoopSearched_ = 0;
    judgedInRun_ = 0;
    judgedAtRate_ = 0;
    searchedInRun_ = 0;
    loopShown_ = 0;
    // One count per queued gene at its loop, and probesLeft_ sums their untried probes for the
    // progress total.
    for (Gene& gene : table_.Genes()) {
        if (!gene.Queued()) continue;
        ++genesAt_[LoopOf(gene)];
        probesLeft_ += gene.state.probesLeft;
    }
    // A resumed run goes on with the loop it was interrupted in.
    loopShown_ = std::max(resumedLoops_, genesAt_.empty() ? 0 : LoopInRecord());
    observer_.PhaseChanged(RunPhase::Searching, table_.QueueCount());
    {
        // A stop asked for during the preparation (a close of the window) holds for the run.
        std::lock_guard<std::mutex> guard(state_.waitLock);
        state_.Running = !stopRequested_;
        state_.CancelSearches = stopRequested_ && stopEnds_;
    }
    rateClock_ = std::chrono::steady_clock::now();
    QueueFirstSearches();
    ReportProgress();
    observer_.CountsChanged(recorder_.PassedGenes(), recorder_.FailedGenes());

    std::string error;
    for (;;) {
        {
            // Sleep while nothing can start and no job has ended or posted; a stop wakes too.
            std::unique_lock<std::mutex> lock(state_.waitLock);
            // Wakes when a job posted an event, no worker is active, a job finished, or a search
            // could start. Since ActiveWorkers == 0 is enough, this never sleeps while no job
            // runs.
            state_.wake.wait(lock, [this] {
                if (!state_.events.empty() || state_.ActiveWorkers == 0) return true;
                for (const auto& job : jobs_) {
                    if (job->Finished()) return true;
                }
                return state_.Running && state_.Searching < MaxJobs() && Searchable() > 0;
            });
        }
        PassOnEvents();
        // The results of the jobs that ended, in the order they were started.
        for (auto it = jobs_.begin(); it != jobs_.end() && error.empty();) {
            if (!(*it)->Finished()) {
                ++it;
                continue;
            }
            (*it)->Join();
            PassOnEvents();  // what it posted before it ended goes first
            error = TakeResults(**it);
            it = jobs_.erase(it);
        }
        if (error.empty()) {
            try {
                // The recorder may throw Error while recording; it becomes the run's error.
                RecordReady();
            } catch (const Error& e) {
                error = e.what();
            }
        }
        if (!error.empty()) break;
        ReportProgress();
        // After a stop no search starts; the loop goes on only until the jobs alive have ended.
        if (!state_.Running) {
            if (jobs_.empty()) break;
            continue;  // the searches alive finish, or end within moments
        }
        StartSearches();
        if (!jobs_.empty()) continue;
        // Nothing alive and nothing to start. Three whole rounds of searches in a row without
        // a single report: every further search would fail the same way. Say why instead of
        // searching on for ever.
        if (!waitingAside_.empty()) {
            // 0 stands for "none yet". The smallest such loop among the probes set aside is named,
            // and at least 1.
            int32_t lowest = 0;
            for (const JobProbe& probe : waitingAside_) {
                // The loop its last search would have been recorded in.
                const int32_t loop = probe.gene->lastLoop + probe.record->searchesWithoutReport;
                lowest = lowest == 0 ? loop : std::min(lowest, loop);
            }
            error = "No probe of loop " + std::to_string(std::max(lowest, 1)) +
                    " got a report from \"" + FullPath(settings_.BlastLocation) +
                    "\": " + lastMissingReason_;
        }
        // With nothing set aside and nothing to search, the loop ends without an error; the end
        // kind below says what became of the genes left.
        break;
    }
    // A run that failed leaves nothing running behind it.
    if (!jobs_.empty()) state_.CancelSearches = true;
    WaitForAllJobs();
    state_.Running = false;

    // The highest loop searched, resumed or found in any recorded probe becomes loopsDone_, which
    // Run reports in the RunEnd.
    int32_t highest = std::max(resumedLoops_, highestLoopSearched_);
    for (const ProbeRecord& record : prepared_.Records) {
        if (record.outcome == ProbeOutcome::Passed || record.outcome == ProbeOutcome::Failed) {
            highest = std::max(highest, record.loop);
        }
    }
    loopsDone_ = highest;
    loopShown_ = std::max({loopShown_, loopsDone_, 1});
    ReportProgress();
    observer_.CountsChanged(recorder_.PassedGenes(), recorder_.FailedGenes());
    if (!error.empty()) {
        end.kind = RunEndKind::Failed;
        end.error = error;
    } else if (QueuedGenes() > 0) {
        end.kind = RunEndKind::Stopped;
        const size_t withoutReport = withoutKeptReport_.size();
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

void ProbeRun::StartSearches() {
    int32_t searchable = Searchable();
    if (searchable == 0) return;
    // Round gives the sizes of the batches to start now, from the searchable count, the free job
    // slots, whether searches already run, and an estimate of probes still being searched.
    const std::vector<int32_t> sizes =
        sizing_->Round(searchable, MaxJobs() - state_.Searching, state_.Searching > 0,
                       ProbesLeftAlive());
    for (const int32_t size : sizes) {
        if (!state_.Running) break;
        std::vector<JobProbe> probes;
        // `searchable` caps the taking as well as toSearch_. Loop by loop, it takes exactly the
        // probes at or below the loop being recorded, since those come first in toSearch_.
        while (static_cast<int32_t>(probes.size()) < size && searchable > 0) {
            --searchable;
            auto lowest = toSearch_.begin();
            probes.push_back(lowest->second.front());
            lowest->second.pop_front();
            --waitingCount_;
            if (lowest->second.empty()) toSearch_.erase(lowest);
        }
        searchedInRun_ += static_cast<int32_t>(probes.size());
        loopShown_ = std::max(loopShown_, LoopInRecord());
        ReportProgress();
        Dispatch(std::move(probes));
    }
}

void ProbeRun::Dispatch(std::vector<JobProbe> probes) {
    const auto count = static_cast<int32_t>(probes.size());
    {
        std::lock_guard<std::mutex> guard(state_.noteLock);
        for (const JobProbe& probe : probes) {
            state_.inFlight[probe.record] = probe.record->gene + " " + probe.record->sequence;
        }
    }
    inFlight_ += count;
    // When judging again, reports come from the kept folder, and the job gets no database files.
    const SearchSource& source = keptSource_ ? *keptSource_ : *blastSource_;
    auto job = std::make_unique<SearchJob>(
        JobServices{settings_, state_, source, genes_, options_.keepReports,
                    keptSource_ ? nullptr : database_.get(), databaseIdentity_},
        probes);
    // Counted before Start, so the wait predicate sees the job as active. If the thread cannot
    // start, the counts are taken back and each probe counts a search without a report, which may
    // queue it again.
    ++state_.ActiveWorkers;
    ++state_.Searching;
    try {
        job->Start();
    } catch (const std::system_error& e) {
        // No thread, no job: its probes count a search without a report.
        --state_.ActiveWorkers;
        --state_.Searching;
        const std::string why = std::string("a worker thread could not be started: ") + e.what();
        for (const JobProbe& probe : probes) NoteNoReport(probe, why);
        return;
    }
    jobs_.push_back(std::move(job));
}

void ProbeRun::PassOnEvents() {
    std::vector<JobEvent> events;
    {
        std::lock_guard<std::mutex> guard(state_.waitLock);
        // Swapped out under the lock, so jobs can post again while the recorder handles this
        // batch.
        events.swap(state_.events);
    }
    for (const JobEvent& event : events) {
        std::vector<JobProbe> probes;
        for (const auto& job : jobs_) {
            if (job.get() != event.job) continue;
            for (const JobResult& result : job->Results()) probes.push_back(result.probe);
        }
        // An event of a job no longer in jobs_, or of one with no results, is dropped.
        if (probes.empty()) continue;
        if (event.kind == JobEvent::Started) {
            recorder_.SearchStarted(probes);
        } else {
            recorder_.SearchStalled(probes.size(), event.notice);
        }
    }
}

int32_t ProbeRun::ProbesLeftAlive() const {
    const auto now = std::chrono::steady_clock::now();
    double left = 0;
    for (const auto& job : jobs_) {
        if (job->Searched()) continue;
        const double size = job->Size();
        if (searchedProbes_ == 0) {
            // Nothing ended yet to tell the pace by: half done, say.
            left += size / 2;
            continue;
        }
        // The pace of the run's searches so far, beside one another as they ran.
        const double elapsed = std::chrono::duration<double>(now - job->Started()).count();
        // Example: 40 probes searched in 10 seconds so far gives a pace of 4 per second. A
        // 30-probe job started 5 seconds ago is then taken to have 30 - 5 * 4 = 10 probes left,
        // clamped between 0 and its size.
        left += std::clamp(size - elapsed * searchedProbes_ / searchedSeconds_, 0.0, size);
    }
    return static_cast<int32_t>(std::min<double>(left, INT32_MAX));
}

std::string ProbeRun::TakeResults(SearchJob& job) {
    // Only a job that searched, took time and was not cancelled adds to the pace ProbesLeftAlive
    // estimates from.
    if (job.Searched() && job.SearchSeconds() > 0 && !job.Results().empty() &&
        job.Results().front().result != SearchResult::Cancelled) {
        searchedSeconds_ += job.SearchSeconds();
        searchedProbes_ += job.Size();
    }
    bool reported = false;
    for (JobResult& result : job.Results()) {
        ProbeRecord* record = result.probe.record;
        {
            std::lock_guard<std::mutex> guard(state_.noteLock);
            state_.inFlight.erase(record);
        }
        // A missing report counts as one only when the job had no fatal error; with one, the probe
        // just leaves the in-flight count and the error is returned below.
        if (result.result == SearchResult::NoReport && job.FatalError().empty()) {
            NoteNoReport(result.probe, job.MissingReason());
            continue;
        }
        --inFlight_;
        Gene& gene = *result.probe.gene;
        if (result.result == SearchResult::NoKeptReport) {
            withoutKeptReport_.emplace_back(record, result.why);
            unjudgeable_.insert(record);
            // Its gene can go no further: the other genes' loops do not wait for it.
            if (record == gene.Current() && --genesAt_[LoopOf(gene)] == 0) {
                genesAt_.erase(LoopOf(gene));
            }
        }
        if (result.result != SearchResult::Judged) continue;
        reported = true;
        const bool failed = result.outcome.result != ScanResult::Passed;
        judged_[record] = std::move(result.outcome);
        // Only the gene's current probe is ready to record. A later probe judged ahead waits in
        // judged_ until RecordCurrent makes it current.
        if (record == gene.Current()) ready_[LoopOf(gene)].push_back(&gene);
        // With "Find All Possible Probes" off a gene's next probe is searched once the one before it
        // has failed; then it is certain.
        const auto next = static_cast<size_t>(result.probe.position) + 1;
        if (SearchesAhead() && !settings_.FindAllProbes && failed && next < gene.probes.size() &&
            state_.Running) {
            Queue({&gene, gene.probes[next], static_cast<int32_t>(next)});
        }
    }
    if (!job.FatalError().empty()) return job.FatalError();
    if (reported) {
        // A report came: every streak starts again, and the probes aside are searched again.
        ++reportEpoch_;
        for (const JobProbe& probe : waitingAside_) Queue(probe);
        waitingAside_.clear();
    }
    return "";
}

void ProbeRun::NoteNoReport(const JobProbe& probe, const std::string& why) {
    --inFlight_;
    if (!why.empty()) lastMissingReason_ = why;
    ProbeRecord* record = probe.record;
    Gene& gene = *probe.gene;
    const bool current = gene.Current() == record;
    // Example: a gene with lastLoop 2 and a current probe with no failed searches is in loop 3.
    // After this search it is in loop 4, so one count moves from key 3 to key 4.
    const int32_t from = current ? LoopOf(gene) : 0;
    ++record->searchesWithoutReport;
    if (current) {
        // The search cost its gene a loop.
        if (--genesAt_[from] == 0) genesAt_.erase(from);
        ++genesAt_[LoopOf(gene)];
    }
    highestLoopSearched_ =
        std::max(highestLoopSearched_, gene.lastLoop + record->searchesWithoutReport);
    NoReportStreak& streak = streaks_[record];
    if (streak.epoch != reportEpoch_) streak = {reportEpoch_, 0};
    // A stopped run searches nothing more: the probe waits for a later one.
    if (!state_.Running) return;
    // The third search in a row without a report in one epoch sets the probe aside. It is queued
    // again only when some other search brings a report.
    if (++streak.count < kLoopsWithoutReport) {
        Queue(probe);
    } else {
        waitingAside_.push_back(probe);
    }
}

void ProbeRun::RecordReady() {
    while (!genesAt_.empty()) {
        // Only the loop being recorded is taken. The loop stops when it has no ready gene, even if
        // later loops have some; recording may advance LoopInRecord, and the loop then goes on.
        const auto ready = ready_.find(LoopInRecord());
        if (ready == ready_.end()) return;
        std::vector<Gene*> genes = std::move(ready->second);
        ready_.erase(ready);
        // Gene by gene in the search order, which is their order in the table.
        std::sort(genes.begin(), genes.end());
        for (Gene* gene : genes) RecordCurrent(*gene);
    }
}

void ProbeRun::RecordCurrent(Gene& gene) {
    // ready_ lists only genes whose current probe is in judged_, so the find below always succeeds
    // for them.
    ProbeRecord* record = gene.Current();
    const auto judged = judged_.find(record);
    const ScanOutcome outcome = std::move(judged->second);
    judged_.erase(judged);
    const int32_t from = LoopOf(gene);
    const int32_t probesBefore = gene.state.probesLeft;
    JobProbe probe{&gene, record};
    recorder_.Record(probe, outcome);
    ++judgedInRun_;
    if (--genesAt_[from] == 0) genesAt_.erase(from);
    // probesLeft_ drops by however many probes the record took off the gene.
    probesLeft_ -= probesBefore - gene.state.probesLeft;
    // A finished gene, or one whose next probe has no kept report, is not counted at any loop
    // again.
    if (!gene.Queued() || unjudgeable_.count(gene.Current()) != 0) return;
    const int32_t to = LoopOf(gene);
    ++genesAt_[to];
    if (state_.Running) loopShown_ = std::max(loopShown_, LoopInRecord());
    // A next probe already judged ahead is ready at once; loop by loop, its search is queued only
    // now.
    if (judged_.count(gene.Current()) != 0) {
        ready_[to].push_back(&gene);
    } else if (!SearchesAhead() && state_.Running) {
        // Loop by loop: a gene's next probe is searched once it is the gene's current one.
        Queue(CurrentProbe(gene));
    }
}

void ProbeRun::ReportProgress() {
    // The probes handed to searches so far, and those still to hand out.
    const int64_t toSearch =
        std::max<int64_t>(0, probesLeft_ - inFlight_ - static_cast<int64_t>(judged_.size()));
    const auto total =
        static_cast<int32_t>(std::min<int64_t>(INT32_MAX, searchedInRun_ + toSearch));
    observer_.LoopProgressed({std::max(loopShown_, 1), total, searchedInRun_});
    // The rate is sent only after at least 5 more verdicts, measured from the start of the
    // searches.
    if (judgedInRun_ - judgedAtRate_ >= 5) {
        // What the run achieves since its start, not the burst of one search's verdicts.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - rateClock_)
                            .count();
        observer_.RateMeasured(RateOf(ms, judgedInRun_));
        judgedAtRate_ = judgedInRun_;
    }
}

void ProbeRun::WaitForAllJobs() {
    {
        std::unique_lock<std::mutex> lock(state_.waitLock);
        // Workers decrement ActiveWorkers as they end; once it is 0, their last events are passed
        // on and their threads joined.
        state_.wake.wait(lock, [this] { return state_.ActiveWorkers == 0; });
    }
    PassOnEvents();
    for (auto& job : jobs_) job->Join();
    jobs_.clear();
}

}  // namespace pembrask
