// A run whose blastall misbehaves: it writes no report, dies, does not exist, writes what
// cannot be read, or is slow; and a run stopped by the user or by a full disk.

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "base/Errors.h"
#include "pipeline/run/DatabaseGenes.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/run/RunTexts.h"
#include "pipeline/search/BlastSearch.h"
#include "process/ChildProcess.h"
#include "tests/run/RunFixture.h"

using namespace pembrask;
using namespace pembrask::testing;

namespace {

// Six genes, GENEB with two probes: a run of failing probes takes two passes.
const char* kTable =
    "Id\tGene\tPos\tSequence\r\n"
    "1\tgeneA\t1\tAAAAACCCCC\r\n"
    "2\tgeneB\t1\tCCCCCGGGGG\r\n"
    "3\tgeneB\t2\tGGGGGTTTTT\r\n"
    "4\tgeneC\t1\tTTTTTAAAAA\r\n"
    "5\tgeneD\t1\tACACACACAC\r\n"
    "6\tgeneE\t1\tGTGTGTGTGT\r\n"
    "7\tgeneF\t1\tCACACACACA";

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RunFaultTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        WriteTable(kTable);
        // Searches of one probe, in passes, unless a test searches ahead.
        settings.ProbesPerSearch = 1;
    }
};

TEST_F(RunFaultTest, AProgramThatNeverWritesAReportStopsTheRunAfterOnePass) {
    struct Case {
        const char* fake;
        const char* reason;
        const char* fault;  // FAKE_FAULT for broken-report
    } cases[] = {
        {"no-report", "it wrote no report (exit status 1)", ""},
        {"crash", "it wrote no report (killed by signal 11 (Segmentation fault))", ""},
        // A search that did not succeed is never judged, whatever it left in its report.
        {"broken-report", "it failed (killed by signal 9 (Killed))", "killed"},
        {"broken-report", "it failed (exit status 1: blastall: cut short)", "half"},
        {"broken-report", "it failed (exit status 2: blastall: out of memory)", "failed"},
        {"broken-report", "its report is empty", "empty"},
        {"broken-report", "its report is incomplete: it ends before the database footer",
         "garbage"},
    };
    for (const Case& c : cases) {
      for (int32_t perSearch : {1, 500}) {
        SCOPED_TRACE(std::string(c.fake) + " " + c.fault + ", probes per search " +
                     std::to_string(perSearch));
        UseFake(c.fake);
        setenv("FAKE_FAULT", c.fault, 1);
        settings.ProbesPerSearch = perSearch;
        // The last run's outputs, which a run that judges nothing leaves as they were.
        std::ofstream(settings.OutputFilename) << "the last run's probes\r\n";
        std::ofstream(settings.FailedFilename) << "LASTGENE\r\n";
        NewRun();
        const std::string error = RunForError();
        // Three passes in a row without a report: a pass may be bad luck, three are not.
        EXPECT_EQ(error, "No probe of loop 3 got a report from \"" + settings.BlastLocation +
                             "\": " + c.reason);
        EXPECT_EQ(Run().LoopsDone(), 3);
        // Nothing was judged: every gene is still queued, its probes last seen searched.
        EXPECT_EQ(Run().QueuedGenes(), 6);
        EXPECT_EQ(Shown("GGGGGTTTTT"), "running");
        EXPECT_EQ(ReadAll(settings.OutputFilename), "the last run's probes\r\n");
        EXPECT_EQ(ReadAll(settings.FailedFilename), "LASTGENE\r\n");
        EXPECT_FALSE(Run().OutputsWritten());
        EXPECT_FALSE(Run().OutputsOpen());
        ASSERT_EQ(observer.ended.size(), 1u);
        EXPECT_EQ(observer.ended[0].kind, RunEndKind::Failed);
        EXPECT_TRUE(observer.ended[0].prepared);
        observer.ended.clear();
        // The run leaves no file of its own in the BLAST folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/BLAST"),
                                std::filesystem::directory_iterator()),
                  1);
        // Searching ahead, every probe was searched three times, GENEB's second one too.
        for (const ProbeRecord& record : Run().Records()) {
            EXPECT_EQ(record.searchesWithoutReport,
                      perSearch == 1 && record.sequence == "CCCCCGGGGG" ? 0 : 3)
                << record.sequence;
        }
      }
    }
    unsetenv("FAKE_FAULT");
}

TEST_F(RunFaultTest, AMissingProgramStopsTheRunBeforeAnyOutputIsTouched) {
    std::ofstream(settings.OutputFilename) << "the last run's probes\r\n";
    const std::string error = RunForError();
    EXPECT_EQ(error, "Blast Location: \"" + settings.BlastLocation +
                         "\" cannot be found (No such file or directory)");
    EXPECT_EQ(ReadAll(settings.OutputFilename), "the last run's probes\r\n");
    EXPECT_FALSE(std::filesystem::exists(settings.FailedFilename));
    ASSERT_EQ(observer.ended.size(), 1u);
    EXPECT_FALSE(observer.ended[0].prepared);
    EXPECT_EQ(Run().LoopsDone(), 0);
}

TEST_F(RunFaultTest, AResultsTableThatIsTheProbeTableIsRefusedBeforeAnythingIsWritten) {
    UseFake("no-hits");
    RunOptions options;
    options.results = settings.InputFilename;
    run = std::make_unique<ProbeRun>(settings, observer, options);
    EXPECT_EQ(RunForError(), "Results table: \"" + settings.InputFilename +
                                 "\" is also the Array Designer Output File; every file of a "
                                 "run must be one of its own");
    EXPECT_EQ(ReadAll(settings.InputFilename), kTable);
    EXPECT_FALSE(std::filesystem::exists(settings.OutputFilename));
}

TEST_F(RunFaultTest, ASecondRunIntoTheSameOutputsIsRefusedAndTheFirstGoesOn) {
    UseFake("no-hits");
    setenv("FAKE_SLEEP", "0.3", 1);
    Run().Start();
    // Once the first run searches, its outputs are open and locked.
    const auto searching = [this] {
        std::lock_guard<std::mutex> guard(observer.lock);
        return std::count(observer.phases.begin(), observer.phases.end(), RunPhase::Searching) > 0;
    };
    while (Run().Busy() && !searching()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(searching());
    RecordingObserver second;
    ProbeRun other(settings, second);
    const RunEnd end = other.Run();
    EXPECT_EQ(end.kind, RunEndKind::Failed);
    EXPECT_EQ(end.error, "\"" + settings.OutputFilename +
                             "\" is being written by another run of Pembrask; wait for it to end, "
                             "or give this run other output files");
    Run().Join();
    unsetenv("FAKE_SLEEP");
    // The first run's outputs are whole: every gene failed once, in its own line.
    EXPECT_EQ(LinesAfterHeader(ReadAll(settings.FailedFilename), false),
              (std::vector<std::string>{"GENEA", "GENEB", "GENEC", "GENED", "GENEE", "GENEF"}));
    EXPECT_EQ(ReadAll(settings.OutputFilename), "Id\tGene\tPos\tSequence\r\n");
}

TEST_F(RunFaultTest, AnUnreadableReportFailsItsProbeInsteadOfLoopingForever) {
    UseFake("unreadable");
    EXPECT_EQ(RunForError(), "");
    EXPECT_EQ(Run().LoopsDone(), 2);  // GENEB's second probe needs a second pass
    EXPECT_EQ(Run().QueuedGenes(), 0);
    EXPECT_EQ(LinesAfterHeader(ReadAll(settings.FailedFilename), false),
              (std::vector<std::string>{"GENEA", "GENEB", "GENEC", "GENED", "GENEE", "GENEF"}));
    EXPECT_EQ(Counts(), "Passed: 0 Failed: 6");
    EXPECT_EQ(Shown("AAAAACCCCC"), "failed");
    const ProbeRecord* record = Record("AAAAACCCCC");
    EXPECT_EQ(record->outcome, ProbeOutcome::Failed);
    EXPECT_EQ(record->Status(), "Failed");
    EXPECT_NE(record->unreadable.find("x1"), std::string::npos) << record->unreadable;
}

TEST_F(RunFaultTest, NeverMoreThanThreeChildrenAtOnce) {
    UseFake("no-hits");
    const std::string log = root + "/children.log";
    setenv("FAKE_LOG", log.c_str(), 1);
    setenv("FAKE_SLEEP", "0.3", 1);
    settings.Summary = true;
    const std::string error = RunForError();
    unsetenv("FAKE_LOG");
    unsetenv("FAKE_SLEEP");
    EXPECT_EQ(error, "");

    std::istringstream lines(ReadAll(log));
    std::string word, pid, rest;
    int alive = 0, most = 0, started = 0;
    while (lines >> word >> pid) {
        if (word == "start") {
            std::getline(lines, rest);
            ++started;
            most = std::max(most, ++alive);
        } else {
            --alive;
        }
    }
    EXPECT_EQ(started, 7);
    EXPECT_EQ(most, 3);
    EXPECT_EQ(Run().State().ActiveWorkers, 0);

    // With the hit summary on, failed genes go to the passed file with an empty summary
    // column, and nothing to the failed file; GENEB's last probe is the one of line 2.
    EXPECT_EQ(LinesAfterHeader(ReadAll(settings.OutputFilename), true),
              (std::vector<std::string>{"1\tgeneA\t1\tAAAAACCCCC\t", "2\tgeneB\t1\tCCCCCGGGGG\t",
                                        "4\tgeneC\t1\tTTTTTAAAAA\t", "5\tgeneD\t1\tACACACACAC\t",
                                        "6\tgeneE\t1\tGTGTGTGTGT\t", "7\tgeneF\t1\tCACACACACA\t"}));
    EXPECT_EQ(ReadAll(settings.FailedFilename), "");
    EXPECT_EQ(Counts(), "Passed: 0 Failed: 6");
}

TEST_F(RunFaultTest, SlowerLowersThePriorityOfTheChildrenStartedAfterIt) {
    UseFake("no-hits");
    const std::string log = root + "/children.log";
    setenv("FAKE_LOG", log.c_str(), 1);
    setenv("FAKE_SLEEP", "0.1", 1);
    observer.onDispatch = [&](int n) {
        if (n != 2) return;
        // "Slower" pressed once the first child runs: a job reads the priority only when it
        // starts its child.
        for (int i = 0; i < 200 && ReadAll(log).find("start") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Run().SetChildPriority(ChildPriority::NicePlus10);
    };
    EXPECT_EQ(RunForError(), "");
    unsetenv("FAKE_LOG");
    unsetenv("FAKE_SLEEP");

    std::istringstream lines(ReadAll(log));
    std::string word, pid;
    std::vector<int> nice;
    while (lines >> word >> pid) {
        if (word == "start") {
            int n;
            lines >> n;
            nice.push_back(n);
        }
    }
    ASSERT_EQ(nice.size(), 7u);
    std::sort(nice.begin(), nice.end());
    EXPECT_EQ(nice.back() - nice.front(), 10) << ReadAll(log);
    EXPECT_EQ(std::count(nice.begin(), nice.end(), nice.front()), 1);
}

TEST_F(RunFaultTest, StopLetsTheJobsAliveFinishAndKeepsTheRestQueued) {
    UseFake("no-hits");
    setenv("FAKE_SLEEP", "0.2", 1);
    observer.onDispatch = [this](int n) {
        if (n == 2) run->Stop(RunningSearches::Finish);  // as the second search is handed out
    };
    EXPECT_EQ(RunForError(), "");
    unsetenv("FAKE_SLEEP");
    EXPECT_EQ(LoopLabelText(observer.last.loop), "Loop 1");
    EXPECT_EQ(Run().LoopsDone(), 1);
    // Two single-probe genes failed and were written; four genes wait for a later run.
    EXPECT_EQ(LinesAfterHeader(ReadAll(settings.FailedFilename), false).size(), 2u);
    EXPECT_EQ(Run().QueuedGenes(), 4);
    EXPECT_EQ(Counts(), "Passed: 0 Failed: 2");
    ASSERT_EQ(observer.ended.size(), 1u);
    EXPECT_EQ(observer.ended[0].kind, RunEndKind::Stopped);
}

TEST_F(RunFaultTest, StopWhileSearchingAheadEndsTheSearchesAliveAndKeepsTheirProbesQueued) {
    UseFake("no-hits");
    const std::string log = root + "/children.log";
    setenv("FAKE_LOG", log.c_str(), 1);
    setenv("FAKE_SLEEP", "60", 1);
    settings.ProbesPerSearch = 500;
    Run().Start();
    // Stopped once the three children run.
    const auto started = [&log] {
        const std::vector<std::string> logged = LinesOf(ReadAll(log));
        return std::count_if(logged.begin(), logged.end(),
                             [](const std::string& l) { return l.rfind("start", 0) == 0; });
    };
    while (Run().Busy() && started() < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(started(), 3);
    Run().Stop(RunningSearches::End);
    Run().Join();
    unsetenv("FAKE_LOG");
    unsetenv("FAKE_SLEEP");
    // The three searches were ended, not waited for: none of them wrote its end.
    const std::vector<std::string> logged = LinesOf(ReadAll(log));
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.rfind("start", 0) == 0; }),
              3);
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.rfind("end", 0) == 0; }),
              0);
    ASSERT_EQ(observer.ended.size(), 1u);
    EXPECT_EQ(observer.ended[0].kind, RunEndKind::Stopped);
    // Nothing was judged and nothing counts as searched: a later run starts them at loop 1.
    for (const ProbeRecord& record : Run().Records()) {
        EXPECT_EQ(record.outcome, ProbeOutcome::NotTested) << record.sequence;
        EXPECT_EQ(record.searchesWithoutReport, 0) << record.sequence;
    }
    EXPECT_EQ(Run().QueuedGenes(), 6);
    EXPECT_EQ(Run().LoopsDone(), 0);
    // Judging nothing, it made no outputs: none were there before it.
    EXPECT_FALSE(std::filesystem::exists(settings.OutputFilename));
    EXPECT_FALSE(std::filesystem::exists(settings.FailedFilename));
    EXPECT_EQ(Run().State().ActiveWorkers, 0);
    // The ended searches leave no file of theirs in the BLAST folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/BLAST"),
                            std::filesystem::directory_iterator()),
              1);
}

// A search stopped by SIGSTOP holds the run without a word from blastall: the run says so,
// and Stop still ends it.
TEST_F(RunFaultTest, AStoppedSearchIsToldOfAndStopEndsIt) {
    std::ofstream(settings.BlastLocation) << "#!/bin/sh\nkill -STOP $$\nexec '" PEMBRASK_SOURCE_DIR
                                             "/tests/run/fakes/no-hits' \"$@\"\n";
    std::filesystem::permissions(settings.BlastLocation, std::filesystem::perms::owner_all);
    settings.ProbesPerSearch = 500;
    Run().Start();
    const auto told = [this] {
        std::lock_guard<std::mutex> guard(observer.lock);
        return !observer.stalls.empty();
    };
    for (int i = 0; i < 3000 && Run().Busy() && !told(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(told());
    Run().Stop(RunningSearches::End);
    Run().Join();
    const std::string notice = observer.stalls.front();
    EXPECT_EQ(notice.rfind("A search of ", 0), 0u) << notice;
    EXPECT_NE(notice.find(" makes no progress: blastall (process "), std::string::npos) << notice;
    EXPECT_NE(notice.find(") is stopped (by SIGSTOP or Ctrl-Z)"), std::string::npos) << notice;
    ASSERT_EQ(observer.ended.size(), 1u);
    EXPECT_EQ(observer.ended[0].kind, RunEndKind::Stopped);
    EXPECT_EQ(Run().QueuedGenes(), 6);
}

TEST_F(RunFaultTest, StopDuringThePreparationStartsNoJob) {
    UseFake("no-hits");
    const std::string log = root + "/children.log";
    setenv("FAKE_LOG", log.c_str(), 1);
    observer.onPhase = [this](RunPhase phase) {
        if (phase == RunPhase::Grouping) run->Stop(RunningSearches::Finish);  // a close while the table is read
    };
    EXPECT_EQ(RunForError(), "");
    unsetenv("FAKE_LOG");
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(Run().LoopsDone(), 0);
    EXPECT_EQ(Run().QueuedGenes(), 6);
    EXPECT_FALSE(Run().OutputsOpen());
}

// A disk that fills up once the run has made its outputs: from then on a file of this process
// cannot grow past `bytes` (RLIMIT_FSIZE; the write fails with EFBIG instead of the signal).
// blastall lifts the limit for its own reports.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : bytes_(bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    void Apply() const {
        const rlimit limit = {bytes_, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlim_t bytes_;
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST_F(RunFaultTest, AFullDiskStopsTheRunWithAnError) {
    std::ofstream(settings.BlastLocation)
        << "#!/bin/sh\nulimit -f unlimited\nexec '" PEMBRASK_SOURCE_DIR
           "/tests/run/fakes/no-hits' \"$@\"\n";
    std::filesystem::permissions(settings.BlastLocation, std::filesystem::perms::owner_all);
    struct Case {
        rlim_t bytes;
        std::string error;  // its start
        int passes;
    } cases[] = {
        // The header (22 bytes) and a query (10 bases) fit, the fourth failed gene's line
        // (7 bytes each) does not.
        {24, "Cannot write to \"" + settings.FailedFilename + "\". File too large", 1},
        // No query fits: no search gets a report, and none leaves its query file behind.
        {4,
         "No probe of loop 3 got a report from \"" + settings.BlastLocation +
             "\": the query file \"" + root + "/BLAST/",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        NewRun();
        FileSizeLimit limit(c.bytes);
        observer.onPhase = [&limit](RunPhase phase) {
            if (phase == RunPhase::Prepared) limit.Apply();
        };
        const std::string error = RunForError();
        observer.onPhase = nullptr;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        EXPECT_EQ(Run().LoopsDone(), c.passes);
        EXPECT_EQ(Run().State().ActiveWorkers, 0);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/BLAST"),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// A disk that fills up part-way through a run with a results table: the run stops with the
// error, its files end with what its journal vouches for (at most one line more, the one
// being written), and once there is room again --resume ends with the outputs and rows of a
// run never stopped. The lines carry a long note, so that with some limits a line fails
// before its row and with others a row before its line.
TEST_F(RunFaultTest, AfterAFullDiskTheRunResumesToTheOutputsOfARunNeverStopped) {
    std::ofstream(settings.BlastLocation)
        << "#!/bin/sh\nulimit -f unlimited\nexec '" PEMBRASK_SOURCE_DIR
           "/tests/run/fakes/deterministic' \"$@\"\n";
    std::filesystem::permissions(settings.BlastLocation, std::filesystem::perms::owner_all);
    std::string table = "Id\tGene\tPos\tSequence\tNote\r\n";
    const char* sequences[] = {"AAGGTTCCAA", "TCGATCGATT", "GCATGCATGG", "CAGTCAGTCC",
                               "TTGGAACCTT", "AGCTAGCTAA", "GGTTAACCGG", "CCGGTTAAGT"};
    for (int i = 0; i < 24; ++i) {
        table += std::to_string(i + 1) + "\tgene" + std::to_string(i / 2) + "\t" +
                 std::to_string(i % 2) + "\t" + sequences[i % 8] + "\t" + std::string(40 + 17 * (i % 5), 'n') + "\r\n";
    }
    WriteTable(table);
    settings.ProbesPerSearch = 4;
    const std::string results = root + "/Outputs/results.tsv";
    const auto rows = [&results] {
        const std::string text = ReadAll(results);
        return text.substr(text.find('\n') + 1);
    };
    for (const bool summary : {false, true}) {
        settings.Summary = summary;
        ASSERT_EQ(RunWithResults(results, false), "");
        const std::string passed = ReadAll(settings.OutputFilename);
        const std::string failed = ReadAll(settings.FailedFilename);
        const std::string judged = rows();
        ASSERT_NE(passed.find("\r\n"), passed.size() - 2);  // some probes passed
        for (const rlim_t bytes : {300, 500, 800, 1100}) {
            SCOPED_TRACE(std::to_string(bytes) + (summary ? " bytes, summary" : " bytes"));
            std::filesystem::remove(settings.OutputFilename);
            std::filesystem::remove(settings.FailedFilename);
            std::filesystem::remove(results);
            {
                FileSizeLimit limit(bytes);
                observer.onPhase = [&limit](RunPhase phase) {
                    if (phase == RunPhase::Prepared) limit.Apply();
                };
                const std::string error = RunWithResults(results, false);
                observer.onPhase = nullptr;
                EXPECT_NE(error.find("File too large"), std::string::npos) << error;
            }
            const std::string resumed = RunWithResults(results, true);
            EXPECT_EQ(resumed, "");
            auto sorted = [](std::vector<std::string> lines) {
                std::sort(lines.begin(), lines.end());
                return lines;
            };
            EXPECT_EQ(sorted(LinesOf(ReadAll(settings.OutputFilename))), sorted(LinesOf(passed)));
            EXPECT_EQ(sorted(LinesOf(ReadAll(settings.FailedFilename))), sorted(LinesOf(failed)));
            EXPECT_EQ(rows(), judged);
        }
    }
}

// A resumed run takes each line of the output files for the probe it is, not for its place:
// the one line a journal may lack is the last (its row never followed), and any other
// disagreement between the journal and the files refuses the run, saying where.
TEST_F(RunFaultTest, AResumeCutsBackByWhichProbeEachLineIsAndRefusesAnEditedJournal) {
    UseFake("deterministic");
    // One probe per gene, so that any set of rows is a journal a stopped run could leave. A, C
    // and E pass, B and D fail.
    WriteTable(
        "Id\tGene\tPos\tSequence\r\n"
        "1\tgeneA\t1\tAAGGTTCCAA\r\n"
        "2\tgeneB\t1\tTTGGAACCTT\r\n"
        "3\tgeneC\t1\tGCATGCATGG\r\n"
        "4\tgeneD\t1\tGGTTAACCGG\r\n"
        "5\tgeneE\t1\tCAGTCAGTCC\r\n");
    const std::string results = root + "/Outputs/results.tsv";
    ASSERT_EQ(RunWithResults(results, false), "");
    const std::string passed = ReadAll(settings.OutputFilename);
    const std::string failed = ReadAll(settings.FailedFilename);
    const std::string journal = ReadAll(results);
    const auto sorted = [](const std::string& text) {
        std::vector<std::string> lines = LinesOf(text);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    ASSERT_EQ(sorted(failed), (std::vector<std::string>{"GENEB\r", "GENED\r"}));
    // The journal of a run stopped after its first `rows` probes, one of them edited.
    const size_t firstRow = journal.find('\n', journal.find('\n') + 1) + 1;
    const auto stoppedJournal = [&](int rows, const std::string& from = "",
                                    const std::string& to = "") {
        const size_t complete = journal.find(", complete\n");
        std::string text = journal.substr(0, complete) + ", stopped before the end" +
                           journal.substr(complete + 10, firstRow - complete - 10);
        size_t end = firstRow;
        for (int i = 0; i < rows; ++i) end = journal.find('\n', end) + 1;
        text += journal.substr(firstRow, end - firstRow);
        if (!from.empty()) text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string header = "Id\tGene\tPos\tSequence\r\n";
    const std::string lineA = "1\tgeneA\t1\tAAGGTTCCAA\r\n";
    const std::string lineC = "3\tgeneC\t1\tGCATGCATGG\r\n";
    const std::string refused = "\"" + settings.OutputFilename +
                                "\" is not as the interrupted run left it (";
    const std::string startAfresh =
        "), so the run cannot be continued (run without --resume to start afresh)";
    struct Case {
        const char* name;
        std::string journal, passed, failed;
        std::string error;  // "" when the run continues to the outputs of one never stopped
    } cases[] = {
        {"the last line's row never followed", stoppedJournal(2), header + lineA + lineC,
         "GENEB\r\n", ""},
        {"a last line cut short", stoppedJournal(3), header + lineA + lineC + "5\tgeneE",
         "GENEB\r\n", ""},
        // Counted, the file would lose C's line and keep A's, which the journal now fails.
        {"a row turned from Passed to Failed",
         stoppedJournal(3, "\tPassed\tPassed\t", "\tFailed\tPassed\t"),
         header + lineA + lineC, "GENEB\r\n",
         refused + "its line 2 is in no row of the results table" + startAfresh},
        {"a vouched line missing", stoppedJournal(3), header + lineC + lineA.substr(0, 5),
         "GENEB\r\n",
         refused + "it lacks 1 line of probes the results table holds, the first \"" +
             lineA.substr(0, lineA.size() - 2) + "\"" + startAfresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(results, std::ios::binary) << c.journal;
        std::ofstream(settings.OutputFilename, std::ios::binary) << c.passed;
        std::ofstream(settings.FailedFilename, std::ios::binary) << c.failed;
        EXPECT_EQ(RunWithResults(results, true), c.error);
        if (!c.error.empty()) {
            // Refused before anything was written.
            EXPECT_EQ(ReadAll(settings.OutputFilename), c.passed);
            EXPECT_EQ(ReadAll(results), c.journal);
            continue;
        }
        EXPECT_EQ(sorted(ReadAll(settings.OutputFilename)), sorted(passed));
        EXPECT_EQ(sorted(ReadAll(settings.FailedFilename)), sorted(failed));
        EXPECT_EQ(ReadAll(results), journal);
    }
}

// A named pipe that nothing reads, given as any output, is refused before any output is
// touched; opening it to write would wait for a reader for ever.
TEST_F(RunFaultTest, APipeAsAnOutputIsRefusedWithoutWaitingForAReader) {
    UseFake("no-hits");
    const std::string fifo = root + "/Outputs/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string RunSettings::*file;  // null: the results table
        std::string role;
    } cases[] = {
        {&RunSettings::OutputFilename, "Passed Probe Output File"},
        {&RunSettings::FailedFilename, "Failed Gene Output File"},
        {nullptr, "Results table"},
    };
    const RunSettings original = settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        NewRun();
        settings = original;
        std::ofstream(settings.OutputFilename) << "the last run's\r\n";
        std::ofstream(settings.FailedFilename) << "the last run's\r\n";
        RunOptions options;
        if (c.file) {
            settings.*c.file = fifo;
        } else {
            options.results = fifo;
        }
        run = std::make_unique<ProbeRun>(settings, observer, options);
        EXPECT_EQ(RunForError(),
                  c.role + ": \"" + fifo + "\" cannot be written: it is a pipe, not a file");
        EXPECT_EQ(Run().LoopsDone(), 0);
        for (const std::string* output : {&settings.OutputFilename, &settings.FailedFilename}) {
            if (*output != fifo) {
                EXPECT_EQ(ReadAll(*output), "the last run's\r\n");
            }
        }
    }
}

// A gene name longer than a file name may be still gets its kept report, under a name cut
// short that keeps the table line first and two genes that begin alike apart.
TEST_F(RunFaultTest, KeptReportsOfGenesWithNamesLongerThanAFileName) {
    UseFake("no-hits");
    const std::string longName(10000, 'g');
    WriteTable(
        "Id\tGene\tPos\tSequence\r\n"
        "1\t" +
        longName +
        "a\t1\tAAAAACCCCC\r\n"
        "2\t" +
        longName +
        "b\t1\tCCCCCGGGGG\r\n"
        "3\tdnaA\t1\tGGGGGTTTTT\r\n");
    RunOptions options;
    options.keepReports = root + "/reports";
    std::filesystem::create_directories(options.keepReports);
    run = std::make_unique<ProbeRun>(settings, observer, options);
    EXPECT_EQ(RunForError(), "");
    std::map<std::string, std::string> kept;  // by the name's start, up to the first '_'
    for (const auto& entry : std::filesystem::directory_iterator(options.keepReports)) {
        const std::string name = entry.path().filename().string();
        // Beside the reports: the database the run searched, and the note of every report.
        if (name == kKeptDatabaseFile || name == KeptReports::kIndexName) continue;
        EXPECT_LE(name.size(), 255u) << name;
        kept[name.substr(0, name.find('_'))] = name;
        EXPECT_NE(ReadAll(entry.path().string()).find("No hits found"), std::string::npos);
    }
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept["4"], "4_DNAA.txt");
    for (const char* line : {"2", "3"}) {
        EXPECT_EQ(kept[line].rfind(line + std::string("_") + std::string(100, 'G') + "-", 0), 0u)
            << kept[line];
    }
    EXPECT_NE(kept["2"], kept["3"]);
}

TEST_F(RunFaultTest, SearchesAheadShareOutEveryProbeAndJudgeEachByItsPart) {
    UseFake("batch-no-hits");
    const std::string log = root + "/children.log";
    setenv("FAKE_LOG", log.c_str(), 1);
    settings.ProbesPerSearch = 500;
    settings.FindAllProbes = true;
    EXPECT_EQ(RunForError(), "");
    unsetenv("FAKE_LOG");
    // Every probe's search is certain from the start: seven probes over three job slots,
    // GENEB's second probe among them, and no search waits for another.
    std::vector<size_t> searches = observer.searches;
    std::sort(searches.begin(), searches.end());
    EXPECT_EQ(searches, (std::vector<size_t>{1, 3, 3}));
    // A search of one probe writes the bare sequence, as always.
    std::vector<std::string> logged = LinesOf(ReadAll(log));
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{"search 0", "search 3", "search 3"}));
    EXPECT_EQ(Run().LoopsDone(), 2);
    EXPECT_EQ(Counts(), "Passed: 0 Failed: 6");
    for (const ProbeRecord& record : Run().Records()) {
        EXPECT_EQ(record.outcome, ProbeOutcome::Failed) << record.line;
        EXPECT_EQ(record.loop, record.sequence == "GGGGGTTTTT" ? 1 : record.line == 3 ? 2 : 1);
    }
}

TEST_F(RunFaultTest, AProbeWhosePartIsMissingStaysQueued) {
    UseFake("batch-no-hits");
    settings.ProbesPerSearch = 500;

    // GENEC's part is left out of its search: it is tried again in the next pass.
    setenv("FAKE_DROP", "line_5", 1);
    EXPECT_EQ(RunForError(), "");
    unsetenv("FAKE_DROP");
    EXPECT_EQ(Record("TTTTTAAAAA")->loop, 2);
    EXPECT_EQ(Record("AAAAACCCCC")->loop, 1);
    EXPECT_EQ(Counts(), "Passed: 0 Failed: 6");
    const std::string failedGenes = ReadAll(settings.FailedFilename);

    // Every report cut short, as by a child killed while writing: nothing is judged, not
    // even the parts before the cut, and the run stops after a pass without a report.
    setenv("FAKE_CUT", "100", 1);
    NewRun();
    observer.judged.clear();
    const std::string error = RunForError();
    unsetenv("FAKE_CUT");
    EXPECT_NE(error.find("No probe of loop 3 got a report from"), std::string::npos) << error;
    EXPECT_NE(error.find("its report is incomplete: it ends before the database footer"),
              std::string::npos)
        << error;
    EXPECT_TRUE(observer.judged.empty());
    EXPECT_EQ(Record("TTTTTAAAAA")->outcome, ProbeOutcome::NotTested);
    EXPECT_EQ(Shown("TTTTTAAAAA"), "running");
    // The run before it stays the last run.
    EXPECT_EQ(ReadAll(settings.FailedFilename), failedGenes);
}

TEST(BlastCall, DirectoryDatabaseArgumentAndArguments) {
    struct Case {
        const char* location;
        const char* database;
        const char* directory;
        const char* argument;
    } cases[] = {
        {"BLAST/blastall", "db/N315", "BLAST/", "../db/N315"},
        {"/tools/BLAST/blastall", "/data/db/N315", "/tools/BLAST/", "../../data/db/N315"},
        {"blastall", "db/N315", "", "db/N315"},
        {"/BLAST/", "/db/N315", "/", "db/N315"},  // a final "/" is never looked at
        {"BLAST/blastall", "BLAST/db/x", "BLAST/", "db/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlastDirectory(c.location), c.directory) << c.location;
        EXPECT_EQ(DatabaseArgument(c.directory, c.database), c.argument) << c.location;
    }
    BlastCall call{"BLAST/", "../db/N315"};
    EXPECT_EQ(call.Arguments("1234", false),
              (std::vector<std::string>{"-p", "blastn", "-d", "../db/N315", "-i", "1234.in", "-o",
                                        "1234.out"}));
    EXPECT_EQ(call.Arguments("1234", true),
              (std::vector<std::string>{"-p", "blastn", "-a", "2", "-d", "../db/N315", "-i",
                                        "1234.in", "-o", "1234.out"}));
}

TEST(BlastCall, ADatabaseArgumentLeadsToTheDatabaseThroughALinkedBlastFolder) {
    // project/BLAST is a link to programs/blast: ".." from there is programs/, not project/.
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    std::filesystem::create_directories(root + "/programs/blast");
    std::filesystem::create_directories(root + "/project/db");
    std::filesystem::create_directory_symlink(root + "/programs/blast", root + "/project/BLAST");
    const std::string argument =
        DatabaseArgument(root + "/project/BLAST/", root + "/project/db/N315");
    EXPECT_EQ(argument, "../../project/db/N315");
    EXPECT_EQ(std::filesystem::weakly_canonical(root + "/project/BLAST/" + argument),
              std::filesystem::weakly_canonical(root + "/project/db/N315"));
}

TEST(BlastCall, AChildIsDoneWhenItEndsThoughWhatItLeftBehindHoldsItsStderr) {
    // The child starts a process that keeps its stderr open for an hour, and ends. The
    // wait ends with the child; were it for the pipe, this test would outlast its time limit.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string script = folder + "/leaves-a-sleeper";
    std::ofstream(script) << "#!/bin/sh\necho \"$$\" > \"$0.pgid\"\necho 'started' >&2\n"
                             "sleep 3600 &\nexit 4\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const ChildResult result = RunChild(script, {}, folder, 0);
    // The sleeper shares the child's process group: end it with the group.
    const pid_t group = std::atoi(ReadAll(script + ".pgid").c_str());
    if (group > 0) ::kill(-group, SIGKILL);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.errorText, "started\n");
}

// A child that stops making progress is told of, once when it stops and once (empty) when it
// goes on: a process of its group stopped by SIGSTOP, or no processor time for a while. A
// child that keeps working is not.
TEST(BlastCall, AChildThatMakesNoProgressIsToldOf) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string stops = folder + "/stops-itself";
    std::ofstream(stops) << "#!/bin/sh\nkill -STOP $$\nexit 0\n";
    std::filesystem::permissions(stops, std::filesystem::perms::owner_all);
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        std::string notice;  // the start of the one notice, or "" for none
    } cases[] = {
        {"stopped", stops, {}, "stops-itself (process "},
        {"idle", "/bin/sleep", {"4"}, "sleep (process "},
        // Busy for four seconds of the clock, however fast the machine.
        {"busy", "/bin/bash", {"-c", "while [ $SECONDS -lt 4 ]; do :; done"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notices;
        ChildOptions options;
        options.stallSeconds = 2;
        options.onStall = [&notices](const std::string& notice) {
            notices.push_back(notice);
            // A stopped process is let go on, as its user would.
            const size_t at = notice.find("(process ");
            if (notice.find("is stopped") != std::string::npos && at != std::string::npos) {
                ::kill(std::atoi(notice.c_str() + at + 9), SIGCONT);
            }
        };
        const auto start = std::chrono::steady_clock::now();
        const ChildResult result = RunChild(c.program, c.args, options);
        EXPECT_TRUE(result.exited) << result.Describe();
        EXPECT_EQ(result.exitStatus, 0);
        if (c.notice.empty()) {
            // Not idle for two seconds at any time, although it ran for longer.
            EXPECT_TRUE(notices.empty()) << notices.front();
            EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
            continue;
        }
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[0].substr(0, c.notice.size()), c.notice) << notices[0];
        EXPECT_EQ(notices[1], "");
    }
}

TEST(BlastCall, APathWithSpacesStaysOneArgument) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/my tools";
    std::filesystem::create_directories(folder);
    const std::string script = folder + "/echo args";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$0.out\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const ChildResult result = RunChild(script, {"-d", "../my db/N315", "-i", "1.in"}, folder, 0);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(ReadAll(script + ".out"), "[-d]\n[../my db/N315]\n[-i]\n[1.in]\n");
}

TEST(RateText, FiveJobsOverTheTimeSinceTheLastRate) {
    EXPECT_EQ(RateText(RateOf(1999, 5)), "2.50 blast/s");
    EXPECT_EQ(RateText(RateOf(0, 5)), "5000.00 blast/s");
}

}  // namespace
