#pragma once

// Drives a whole run from the controlling thread: preparation, then passes over the work
// queue with at most three jobs alive, the progress texts, "Stop", the priority switch, and
// the end of the run. The window and the command line show its texts through a RunView.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pipeline/ProbeTable.h"
#include "pipeline/RunState.h"

namespace pembrask {

struct RunSettings;
class GeneTable;
class ResultTree;
class RunView;
class TMyThread;
struct QueueEntry;

constexpr int32_t kMaxJobs = 3;

class RunController {
public:
    RunController(const RunSettings& settings, GeneTable& table, ResultTree& tree,
                  RunView& view, std::recursive_mutex& outputLock);
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;
    ~RunController();

    // "Run": prepares the probe table, runs every gene to its end (or to "Stop"), then closes
    // both output files. Throws Error for a failed preparation, a run stopped by an error
    // (no report from blastall in a whole pass, an output file that cannot be written), and
    // an output file that cannot be closed; the jobs alive have always ended by then.
    void Run();

    // "Stop": no further job starts; the jobs alive finish and write their lines.
    void Stop();
    // "Slower"/"Faster": switches the priority of the children started from now on.
    void ToggleSpeed();

    // Called once the probe table is read and before the first job starts, while the gene
    // table still holds every probe.
    void SetPreparedHook(std::function<void()> hook) { preparedHook_ = std::move(hook); }

    // A preparation or a run is in progress.
    bool Busy() const { return busy_; }
    RunState& State() { return state_; }
    const PreparedRun& Prepared() const { return prepared_; }

    // Passes of the last run (the number "Loop" showed last, minus one).
    int32_t PassesDone() const { return passesDone_; }

    // "%f blast/s" as the rate label shows it: two decimals, the locale's decimal point.
    static std::string RateText(int64_t milliseconds, int32_t jobs);

private:
    void Start();
    void RunPass(int32_t loop);
    void Dispatch(QueueEntry* entry, int32_t loop);
    void ReapFinishedJobs();
    void WaitForAllJobs();
    void UpdateCounts();
    void EndRun();

    const RunSettings& settings_;
    GeneTable& table_;
    ResultTree& tree_;
    RunView& view_;
    PreparedRun prepared_;
    RunState state_;

    std::function<void()> preparedHook_;
    bool busy_ = false;
    std::atomic<bool> stopRequested_{false};  // Stop() may come from another thread
    bool speedToggle_ = false;
    int32_t passesDone_ = 0;
    std::vector<std::unique_ptr<TMyThread>> jobs_;

    // Within a pass: how far the progress bar went, and where the last rate was taken.
    int32_t position_ = 0;
    int32_t positionAtRate_ = 0;
    std::chrono::steady_clock::time_point rateClock_;
};

}  // namespace pembrask
