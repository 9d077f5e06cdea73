#pragma once

// One run, from the probe table to the closed output files, and everything it owns: its
// settings, the gene table, the input copy and the records, the recorder with
// the output files and the counters, and the jobs. It reports what happens to a RunObserver as
// data; the window and the command line choose the words.
//
// The run is driven by one controlling thread: the caller's (Run) or one of its own (Start).
// That thread prepares the table, then keeps "Concurrent Searches" searches busy, each of up
// to "Probes per Search" probes whose search is certain, and records every judged probe
// itself. The searches come from a SearchSource: blastall on this machine or on a cluster, or
// the reports an earlier run kept. The jobs search and judge on threads of their own; every
// call of the observer comes from the controlling thread.
//
// Loops. A gene's probes are tried one at a time, each in the loop that follows its gene's
// searches so far (a search without a report costs its gene a loop). The controller records
// in loop order: no probe of loop k+1 before every probe of loop k, and within a loop gene by
// gene in the search order. So the output files get their lines loop by loop, whatever the
// size of the searches. What may be searched before its turn:
// - with one probe per search, only each gene's current probe, and only in the loop being
//   recorded: the searches go loop by loop, as the loops are recorded;
// - with more, every probe whose search is certain, the lower loops first: with "Get All
//   Probes" on every probe of the table from the start, with it off a gene's next probe once
//   the one before has failed. The verdicts wait for their turn to be recorded.
// No event loop is involved: Stop and the priority switch are safe from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pipeline/judging/ReportScanner.h"
#include "pipeline/run/RunJournal.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/run/RunRecorder.h"
#include "pipeline/run/RunState.h"
#include "pipeline/run/RunTexts.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"
#include "settings/RunSettings.h"

namespace pembrask {

class DatabaseFiles;
class SearchSizing;
class KeptReports;
class SearchJob;
class SearchSource;

// What Stop does with the searches alive.
enum class RunningSearches {
    Finish,  // they finish, and their probes are recorded (as far as the loop order allows)
    End,     // they are ended at once; their probes stay queued for a later run
};

// What the window's Stop and a first Ctrl-C do with the searches alive: a search of one
// probe ends within moments and is let finish, so its verdict counts; a bigger one may take
// minutes, and is ended.
RunningSearches SearchesOnStop(const RunSettings& settings);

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
    // of searching; "" searches. Such a run takes every probe whose judgement is certain at
    // once, as a run of several probes per search does.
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

    // The whole run on the calling thread: preparation, the searches, the closing of the
    // output files. Returns how it ended, which the observer has been told too.
    RunEnd Run();
    // Run() on a thread of its own; the observer learns how it ended.
    void Start();
    // Waits until a run started with Start() has ended.
    void Join();

    // "Stop": no further search starts; the searches alive finish or end as asked. Also holds
    // when asked for during the preparation. Safe from any thread.
    void Stop(RunningSearches alive);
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
    // The loops the run went through: the highest loop of a judged probe (or of a search
    // that brought no report).
    int32_t LoopsDone() const { return loopsDone_; }
    // Genes still queued (unchecked to their end after a stop). Once the run has ended, or
    // on its controlling thread.
    int32_t QueuedGenes() const;
    // Of those, the genes that have an accepted probe already ("Find All Possible Probes" on).
    int32_t QueuedPassedGenes() const;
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
    // The searching itself, from the first search to the last recorded probe.
    void RunSearches(RunEnd& end);
    // Searches alive at once.
    int32_t MaxJobs() const;
    // Whether a gene's later probes may be searched before its current one is recorded.
    bool SearchesAhead() const;
    // The lowest loop of a queued gene's current probe: the loop being recorded.
    int32_t LoopInRecord() const;
    // The loop a gene's current probe is recorded in; only while the gene is queued.
    static int32_t LoopOf(const Gene& gene);
    // Puts a probe in the line of searches, under the loop it is expected in.
    void Queue(const JobProbe& probe);
    static JobProbe CurrentProbe(Gene& gene);
    // The probes of the line that may be searched now.
    int32_t Searchable() const;
    // About how many probes the searches alive have still to search, by the pace of those
    // that ended.
    int32_t ProbesLeftAlive() const;
    // The probes whose search is certain at the start.
    void QueueFirstSearches();
    // Fills the free job slots with searches of the probes that may be searched now.
    void StartSearches();
    void Dispatch(std::vector<JobProbe> probes);
    // Tells the observer what the jobs posted.
    void PassOnEvents();
    // Takes the results of a job that ended; returns what must stop the run, if anything.
    std::string TakeResults(SearchJob& job);
    // Counts a search of the probe that brought no report, and searches it again.
    void NoteNoReport(const JobProbe& probe, const std::string& why);
    // Records every judged probe whose turn has come. Throws Error when one cannot be written.
    void RecordReady();
    void RecordCurrent(Gene& gene);
    // "Loop n" and "[searched/to search]", and the rate every five recorded probes.
    void ReportProgress();
    void WaitForAllJobs();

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
    RunRecorder recorder_;
    GeneIndex genes_;  // the genes the database's titles name
    std::vector<std::string> notices_;
    std::unique_ptr<KeptReports> keptReports_;  // judging again: where the reports are read
    std::unique_ptr<SearchSource> blastSource_;  // blastall here or on the cluster
    std::unique_ptr<SearchSource> keptSource_;   // judging again: the kept reports
    // The database's files, and their identity when the run began: a search's report counts
    // only while it is still that.
    std::unique_ptr<DatabaseFiles> database_;
    std::string databaseIdentity_;
    // How many probes each search takes; made when the database is known.
    std::unique_ptr<SearchSizing> sizing_;

    std::vector<std::unique_ptr<SearchJob>> jobs_;  // in the order they were started
    // The searches that ended so far: their time from start to end, and their probes.
    double searchedSeconds_ = 0;
    int64_t searchedProbes_ = 0;
    // All on the controlling thread. The probes to search, by the loop they are expected in;
    // the judged outcomes that wait for their turn; the queued genes by the loop of their
    // current probe; the genes whose current probe is judged, by that loop.
    std::map<int32_t, std::deque<JobProbe>> toSearch_;
    int32_t waitingCount_ = 0;
    std::unordered_map<const ProbeRecord*, ScanOutcome> judged_;
    std::unordered_set<const ProbeRecord*> unjudgeable_;  // judging again: no kept report
    std::map<int32_t, int32_t> genesAt_;
    std::map<int32_t, std::vector<Gene*>> ready_;
    int32_t inFlight_ = 0;         // probes of the searches alive
    int64_t probesLeft_ = 0;       // the queued genes' probes still to record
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
    std::string lastMissingReason_;  // why the last search without a report had none
    // Judging again: the probes without a kept report, and why.
    std::vector<std::pair<const ProbeRecord*, std::string>> withoutKeptReport_;
    int32_t highestLoopSearched_ = 0;  // the highest loop of a search without a report
    int32_t judgedInRun_ = 0;          // probes recorded by this run
    int32_t judgedAtRate_ = 0;         // where the last rate was taken
    int32_t searchedInRun_ = 0;        // probes handed to searches by this run
    int32_t loopsDone_ = 0;
    int32_t resumedLoops_ = 0;  // the last loop a resumed run's journal holds a verdict of
    int32_t loopShown_ = 0;      // the highest loop the progress has said
    std::chrono::steady_clock::time_point rateClock_;  // the run's searching began

    std::atomic<bool> busy_{false};
    bool stopRequested_ = false;  // guarded by state_.waitLock
    bool stopEnds_ = false;       // the stop asked for ends the searches alive
    std::thread thread_;
};

}  // namespace pembrask
