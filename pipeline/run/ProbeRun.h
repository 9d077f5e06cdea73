#pragma once

// One run, from the probe table to the closed output files, and everything it owns: its
// settings, the gene table, the input copy and the records, the recorder with
// the output files and the counters, and the jobs. It reports what happens to a RunObserver as
// data; the window and the command line choose the words.
//
// The run is driven by one controlling thread: the caller's (Run) or one of its own
// (Start). That thread prepares the table, then searches in one of two ways:
// - With one probe per search, in passes: it walks the queued genes in search order and hands
//   each gene's current probe to a search as soon as a job slot is free, sleeping while every
//   slot is taken; each job records its probe, and a pass ends when its last job has.
// - With several probes per search, ahead: every probe whose search is certain waits in one
//   line (with "Get All Probes" on, every probe of the table from the start, the genes' first
//   probes first; with it off, a gene's next probe once its previous one has failed), and
//   the job slots are kept busy with searches of those. The jobs judge; the controller
//   records each judged probe once its gene's previous probe is recorded, so that every gene
//   goes through its probes exactly as in passes, and every verdict, line and loop is the
//   same.
// No event loop is involved: Stop and the priority switch are safe from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pipeline/judging/ReportScanner.h"
#include "pipeline/run/RunJournal.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/run/RunRecorder.h"
#include "pipeline/run/RunState.h"
#include "pipeline/run/RunTexts.h"
#include "pipeline/search/BlastSearch.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"
#include "settings/RunSettings.h"

namespace pembrask {

class DatabaseFiles;
class KeptReports;
class SearchJob;

// What a run keeps besides its output files.
struct RunOptions {
    std::string results;      // the results table, kept as the run's journal; "" for none
    std::string keepReports;  // a folder that keeps every probe's report; "" for none
    // Where the caller writes the run's report at its end; checked with the other outputs
    // before the run touches any of them. "" for none.
    std::string report;
    // Continue the run whose journal the results table is, instead of starting afresh: only
    // with the table and settings it was made with; the output files are added to.
    bool resume = false;
    // Judge again from the reports a run kept in this folder (`run --keep-reports`) instead
    // of searching; "" searches. Such a run always works as one that searches ahead.
    std::string judgeFrom;
    // Judging again: search the probes the judgement needs that have no kept report (and keep
    // their reports) before any output is touched. Without it, such probes make the run fail
    // before it touches an output, each named (ProbesWithoutKeptReport).
    bool searchMissing = false;
    // Where the run's settings came from, for its report: "/w/pembrask.ini (this
    // workspace's)".
    std::string settingsSource;
};

class ProbeRun {
public:
    // The settings are copied: what the run started with holds to its end.
    ProbeRun(const RunSettings& settings, RunObserver& observer, RunOptions options = {});
    ProbeRun(const ProbeRun&) = delete;
    ProbeRun& operator=(const ProbeRun&) = delete;
    // Stops the run if it is still going and waits for it and its jobs.
    ~ProbeRun();

    // The whole run on the calling thread: preparation, the passes, the closing of the
    // output files. Returns how it ended, which the observer has been told too.
    RunEnd Run();
    // Run() on a thread of its own; the observer learns how it ended.
    void Start();
    // Waits until a run started with Start() has ended.
    void Join();

    // "Stop": no further search starts. In passes the searches alive finish and record their
    // probes; searching ahead they are ended at once, and their probes, with every probe not
    // yet recorded, stay queued for a later run. Also holds when asked for during the
    // preparation.
    void Stop();
    // Stop, with the searches alive ended at once in passes too (a SIGTERM, a closed
    // terminal): their probes stay queued for a later run, as when searching ahead.
    void StopNow();
    // Ends the searches alive at once where that leaves nothing behind: the run's jobs on a
    // cluster are cancelled (their probes stay queued). Searches on this machine are let
    // finish, as ever. Safe from any thread.
    void CancelSearches();

    // The priority of the children started from now on.
    void SetChildPriority(ChildPriority priority) { state_.ChildPriority = priority; }

    // A run is in progress (preparing or searching).
    bool Busy() const { return busy_; }

    // After the run (or for the observer of a judged probe): one record per probe, in table
    // order.
    const std::vector<ProbeRecord>& Records() const { return prepared_.Records; }
    int32_t PassedGenes() const { return recorder_.PassedGenes(); }
    int32_t FailedGenes() const { return recorder_.FailedGenes(); }
    // An output file is still open: the run has not closed them yet.
    bool OutputsOpen() const { return recorder_.OutputsOpen(); }
    // The run wrote to its outputs (or continued an interrupted run's): one that judged
    // nothing left the last run's outputs as they were, and has no report to replace its.
    bool OutputsWritten() const { return recorder_.OutputsBegun(); }
    // The passes the run went through: the highest loop of a judged probe.
    int32_t PassesDone() const { return passesDone_; }
    // Genes still queued (unchecked to their end after a stop). Once the run has ended, or
    // on its controlling thread.
    int32_t QueuedGenes() const;
    // Of those, the genes that have an accepted probe already ("Get All Probes" on).
    int32_t QueuedPassedGenes() const;
    // The probes each search of a round that fills the free slots takes when `waiting` wait,
    // with up to `most` probes per search and `slots` searches alive at once.
    static int32_t SearchSize(int32_t waiting, int32_t most, int32_t slots, bool othersRunning);
    // The run searches ahead rather than in passes: more than one probe per search.
    bool SearchesAhead() const {
        return settings_.ProbesPerSearch > 1 || !options_.judgeFrom.empty();
    }
    // Judging again: the probes that had no kept report (or one that could not be read), with
    // why, in table order. They stay "Not tested", and the run ends incomplete.
    std::vector<std::pair<const ProbeRecord*, std::string>> ProbesWithoutKeptReport();
    // "GENE SEQUENCE" of every probe whose search is alive now. Safe from any thread.
    std::vector<std::string> ProbesInFlight();

    // What the run said once about itself (the own gene that cannot be checked), in order.
    const std::vector<std::string>& Notices() const { return notices_; }
    // The genes the database's titles name, once the run has started.
    const GeneIndex& Genes() const { return genes_; }
    // The genes of the table in search order, each with its probes in the order the run tries
    // them. Once the run has ended.
    const std::vector<Gene>& TableGenes() const { return table_.Genes(); }

    const RunSettings& Settings() const { return settings_; }
    const RunOptions& Options() const { return options_; }
    const PreparedRun& Prepared() const { return prepared_; }
    const RunState& State() const { return state_; }

private:
    void RunPasses(RunEnd& end);
    void RunPass(int32_t pass);
    // Searches alive at once.
    int32_t MaxJobs() const;
    void Dispatch(std::vector<JobProbe> probes);
    void ReapFinishedJobs();
    void WaitForAllJobs();

    // Searching ahead.
    void RunAhead(RunEnd& end);
    // The probes whose search is certain at the start, in the order they are searched.
    void QueueFirstSearches();
    // Takes the results of a job that ended: its judged probes are recorded as far as their
    // genes allow, its probes without a report are searched again.
    void TakeResults(SearchJob& job);
    // Records the gene's judged probes in their order, as far as they are judged.
    void RecordInOrder(Gene& gene);
    // "Loop n" for the lowest loop of a probe still to judge, "[n/N]" for the probes left.
    void ReportAheadProgress();
    // Counts a search of the probe that brought no report.
    void NoteNoReportAhead(const JobProbe& probe);

    // Reads which genes the database's titles name, and says once when some probes' own gene
    // cannot be checked.
    void ReadDatabaseGenes();
    // Judging again: makes sure that every probe the judgement needs has a kept report,
    // searching those that have none when asked to. Throws Error, before any output is
    // touched, when some lack one.
    void SecureKeptReports();
    // Opens the output files and the journal of a fresh run.
    void StartOutputs();
    // Rebuilds what the journal of an interrupted run says it did: every judged probe
    // recorded again in its record, the gene table and the counters, the output files cut
    // back to the lines the journal vouches for and opened for adding, the journal too.
    void ResumeOutputs();
    // The end of a run that got past its preparation: every line on the disk, then the
    // results table in table order.
    void SecureOutputs(RunEnd& end);

    const RunSettings settings_;
    RunObserver& observer_;
    const RunOptions options_;
    const std::string tag_;  // names the run's jobs on a cluster

    GeneTable table_;
    PreparedRun prepared_;
    RunState state_;
    BlastSearch search_;
    RunRecorder recorder_;
    GeneIndex genes_;  // the genes the database's titles name
    std::vector<std::string> notices_;
    std::unique_ptr<KeptReports> keptReports_;  // judging again: where the reports are read
    // The database's files, and their identity when the run began: a search's report counts
    // only while it is still that.
    std::unique_ptr<DatabaseFiles> database_;
    std::string databaseIdentity_;

    std::vector<std::unique_ptr<SearchJob>> jobs_;
    // Searching ahead, all on the controlling thread: the probes to search, and the judged
    // outcomes that wait for their gene's previous probe.
    std::deque<JobProbe> toSearch_;
    std::unordered_map<const ProbeRecord*, ScanOutcome> judgedAhead_;
    int32_t inFlightAhead_ = 0;  // probes of the searches alive
    // Searches without a report in a row: for each probe, how many since the last report of
    // any search (those counted in an older epoch are stale). A probe that reached the limit
    // waits aside until some search brings a report; once every probe waits aside, whole
    // rounds of searches have failed that often.
    struct NoReportStreak {
        int64_t epoch = 0;
        int32_t count = 0;
    };
    std::unordered_map<const ProbeRecord*, NoReportStreak> streaks_;
    int64_t reportEpoch_ = 0;
    std::vector<JobProbe> waitingAside_;
    int32_t highestLoopSearched_ = 0;    // the highest loop of a search without a report
    int32_t judgedInRun_ = 0;            // probes recorded by this run
    int32_t judgedAtRate_ = 0;           // where the last rate was taken
    size_t queueCursor_ = 0;             // the gene the current pass hands out next
    int32_t passesDone_ = 0;
    int32_t firstPass_ = 1;      // a resumed run goes on with the pass it was interrupted in
    int32_t resumedPasses_ = 0;  // the last pass its journal holds a verdict of
    int32_t dispatchedInPass_ = 0;
    // Within a pass: where the last rate was taken.
    int32_t positionAtRate_ = 0;
    int32_t searchedInRun_ = 0;  // probes sent to a search by this run, in passes
    int32_t loopShown_ = 0;      // the highest loop the progress has said, searching ahead
    std::chrono::steady_clock::time_point rateClock_;  // the run's searching began

    std::atomic<bool> busy_{false};
    bool stopRequested_ = false;  // guarded by state_.waitLock
    std::thread thread_;
};

}  // namespace pembrask
