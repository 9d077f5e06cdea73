#pragma once

// A run in a temporary workspace: the probe table, the output files and a blastall of the
// test's choice in BLAST/, with an observer that records what the run reports.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pipeline/run/ProbeRun.h"
#include "settings/RunSettings.h"

namespace pembrask::testing {

// Records what a run reports, as the window or the command line would receive it.
class RecordingObserver : public RunObserver {
public:
    void PhaseChanged(RunPhase phase, int64_t) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            phases.push_back(phase);
            if (phase == RunPhase::Searching) searching = std::chrono::steady_clock::now();
        }
        if (onPhase) onPhase(phase);
    }
    void LoopProgressed(const LoopProgress& progress) override {
        int dispatch = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (progress.searched > last.searched && progress.loop == last.loop) {
                dispatch = ++dispatches;
            }
            last = progress;
            loops.push_back(progress.loop);
        }
        if (dispatch > 0 && onDispatch) onDispatch(dispatch);
    }
    void RateMeasured(double probesPerSecond) override {
        std::lock_guard<std::mutex> guard(lock);
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - searching;
        rates.push_back({probesPerSecond, since.count(), last.searched});
    }
    void CountsChanged(int32_t passed, int32_t failed) override {
        std::lock_guard<std::mutex> guard(lock);
        counts = {passed, failed};
    }
    void SearchStarted(const std::vector<const ProbeRecord*>& probes) override {
        std::lock_guard<std::mutex> guard(lock);
        searches.push_back(probes.size());
        started.insert(probes.begin(), probes.end());
    }
    void ProbeJudged(const ProbeRecord& probe) override {
        std::lock_guard<std::mutex> guard(lock);
        judged.push_back(probe.sequence);
        judgedLoops.push_back(probe.loop);
        judgedRecords.insert(&probe);
    }
    void RunEnded(const RunEnd& end) override {
        std::lock_guard<std::mutex> guard(lock);
        ended.push_back(end);
    }
    void SearchStalled(const std::string& notice) override {
        std::lock_guard<std::mutex> guard(lock);
        stalls.push_back(notice);
    }

    std::mutex lock;
    std::vector<RunPhase> phases;
    LoopProgress last;
    int dispatches = 0;  // searches handed out, over the whole run
    std::pair<int32_t, int32_t> counts{-1, -1};
    std::vector<size_t> searches;                // probes per search, in the order they started
    std::vector<std::string> judged;             // sequences, in the order they were recorded
    std::vector<int32_t> judgedLoops;            // their loops, in the same order
    std::set<const ProbeRecord*> started;        // every probe whose search started
    std::set<const ProbeRecord*> judgedRecords;  // every probe reported judged
    std::vector<RunEnd> ended;
    std::vector<std::string> stalls;  // notices of searches making no progress, "" when over
    std::vector<int32_t> loops;       // the loop of every progress report, in order
    struct Rate {
        double perSecond;
        double seconds;     // since the searching began
        int32_t searched;  // the progress's count when the rate came
    };
    std::vector<Rate> rates;
    std::chrono::steady_clock::time_point searching;
    // Called on the run's controlling thread.
    std::function<void(int)> onDispatch;
    std::function<void(RunPhase)> onPhase;
};

// Starts the built pembrask-cli with args (after the program's name) in folder dir, in a
// session of its own as a shell starts a job, its standard output and error written to the
// files out and err (created or emptied; "/dev/null" drops one). Returns its pid, 0 when it
// could not be started.
inline pid_t StartCliInSession(std::vector<std::string> args, const std::string& dir,
                               const std::string& out, const std::string& err) {
    const std::string program = PEMBRASK_BINARY_DIR "/cli/pembrask-cli";
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) {
        pid = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a file after its header, sorted: jobs finish in any order.
inline std::vector<std::string> LinesAfterHeader(const std::string& text, bool hasHeader) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (hasHeader && !lines.empty()) lines.erase(lines.begin());
    std::sort(lines.begin(), lines.end());
    return lines;
}

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path().toStdString();
        std::filesystem::create_directories(root + "/BLAST");
        std::filesystem::create_directories(root + "/Outputs");
        settings = DefaultSettings();
        settings.InputFilename = root + "/probes.txt";
        settings.OutputFilename = root + "/Outputs/passed.txt";
        settings.FailedFilename = root + "/Outputs/failed.txt";
        settings.BlastLocation = root + "/BLAST/blastall";
        settings.BlastDataLib = root + "/db/N315";
        // A database the checks before a run find; fake searches never read it.
        std::filesystem::create_directories(root + "/db");
        std::ofstream(root + "/db/N315.nin");
    }

    // Puts one of the fake programs of tests/run/fakes in place as BLAST/blastall.
    void UseFake(const std::string& name) {
        std::filesystem::copy_file(std::string(PEMBRASK_SOURCE_DIR) + "/tests/run/fakes/" + name,
                                   settings.BlastLocation,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    void WriteTable(const std::string& bytes) {
        std::ofstream(settings.InputFilename, std::ios::binary) << bytes;
    }

    // The run of the current settings, made on first use; NewRun() forgets it.
    ProbeRun& Run() {
        if (!run) run = std::make_unique<ProbeRun>(settings, observer);
        return *run;
    }
    void NewRun() {
        run.reset();
        std::lock_guard<std::mutex> guard(observer.lock);
        observer.last = LoopProgress();
        // The records they point to go with the run.
        observer.started.clear();
        observer.judgedRecords.clear();
    }
    // Runs to the end on this thread; returns the error, or "" when there was none.
    std::string RunForError() {
        const RunEnd end = Run().Run();
        return end.kind == RunEndKind::Failed ? end.error : "";
    }
    // A new run of the current settings with a results table, from its start or resumed.
    std::string RunWithResults(const std::string& results, bool resume) {
        RunOptions options;
        options.results = results;
        options.resume = resume;
        NewRun();
        run = std::make_unique<ProbeRun>(settings, observer, options);
        return RunForError();
    }
    const ProbeRecord* Record(const std::string& sequence) {
        for (const ProbeRecord& record : Run().Records()) {
            if (record.sequence == sequence) return &record;
        }
        return nullptr;
    }
    std::string Counts() { return CountsText(observer.counts.first, observer.counts.second); }

    // What the run's reports say of a probe, as a view of the run would show it: "running"
    // once its search started, "passed" or "failed" once it was reported judged.
    std::string Shown(const std::string& sequence) {
        const ProbeRecord* record = Record(sequence);
        std::lock_guard<std::mutex> guard(observer.lock);
        if (!record) return "no such probe";
        if (observer.judgedRecords.count(record)) {
            return record->outcome == ProbeOutcome::Passed ? "passed" : "failed";
        }
        return observer.started.count(record) ? "running" : "not run";
    }

    QTemporaryDir dir;
    std::string root;
    RunSettings settings;
    RecordingObserver observer;
    std::unique_ptr<ProbeRun> run;
};

}  // namespace pembrask::testing
