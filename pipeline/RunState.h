#pragma once

// What the controlling thread and the jobs of one run share.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace pembrask {

struct RunSettings;
class GeneTable;
class ResultTree;
class RunView;
struct PreparedRun;
struct NodeMark;

// Priority classes of the blastall children: high runs at this program's own priority,
// normal ten nice steps lower.
constexpr uint32_t kHighPriority = 0x80;
constexpr uint32_t kNormalPriority = 0x20;

// What became of one probe, kept for the results table.
struct ProbeOutcome {
    std::string hitSummary;
    int32_t loop = 0;
    std::string unreadable;  // why its report could not be read, when it could not
};

// Why a job ended without a report.
struct MissingReport {
    bool childStarted = false;
    std::string reason;
};

struct RunState {
    RunState(const RunSettings& settings, GeneTable& table, ResultTree& tree, RunView& view,
             PreparedRun& prepared, std::recursive_mutex& outputLock)
        : settings(settings),
          table(table),
          tree(tree),
          view(view),
          prepared(prepared),
          OutputLock(outputLock) {}

    const RunSettings& settings;
    GeneTable& table;  // its TableLock() guards the table, the counters and the passed flags
    ResultTree& tree;
    RunView& view;
    PreparedRun& prepared;  // the input copy and the two output files
    // Held around one read of the input copy and one write of an output line, nothing else.
    std::recursive_mutex& OutputLock;

    std::atomic<bool> Running{false};
    std::atomic<int32_t> ActiveWorkers{0};
    std::atomic<uint32_t> ChildPriority{kHighPriority};
    std::atomic<int32_t> PassedGenes{0};
    std::atomic<int32_t> FailedGenes{0};

    // Written by the jobs, read by the controller between passes.
    std::mutex noteLock;
    int32_t jobsWithoutReport = 0;  // in the current pass
    MissingReport lastMissingReport;
    std::string fatalError;  // an output file could not be written: the run stops
    std::map<const NodeMark*, ProbeOutcome> outcomes;
    std::map<const NodeMark*, std::string> inFlight;  // "GENE SEQUENCE" of every job alive

    void NoteMissingReport(bool childStarted, const std::string& reason) {
        std::lock_guard<std::mutex> guard(noteLock);
        ++jobsWithoutReport;
        lastMissingReport = {childStarted, reason};
    }
    void NoteFatalError(const std::string& message) {
        {
            std::lock_guard<std::mutex> guard(noteLock);
            if (fatalError.empty()) fatalError = message;
        }
        Running = false;
    }
};

}  // namespace pembrask
