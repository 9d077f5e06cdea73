#pragma once

// The run's progress on a terminal, in the words of the window's labels and status bar: one
// line redrawn in place, or plain lines now and then when the output is not a terminal.
// Events come from the run's threads; one lock keeps the line whole.

#include <chrono>
#include <iosfwd>
#include <mutex>
#include <string>

#include "pipeline/run/RunObserver.h"

namespace pembrask::cli {

class ConsoleProgress : public RunObserver {
public:
    ConsoleProgress(std::ostream& err, bool terminal);

    void PhaseChanged(RunPhase phase, int64_t total) override;
    // The table's skipped lines and warnings, one line each up to 20, then their count.
    void TablePrepared(const std::vector<ProbeRecord>& records, const TableSummary& table) override;
    void LoopProgressed(const LoopProgress& progress) override;
    void RateMeasured(double probesPerSecond) override;
    void CountsChanged(int32_t passedGenes, int32_t failedGenes) override;
    void RunEnded(const RunEnd& end) override;
    // A note on a line of its own, above the progress line, when a search stops making
    // progress and when the searches go on again.
    void SearchStalled(const std::string& notice) override;
    // What the run says once of itself, on a line of its own.
    void Noticed(const std::string& notice) override;

    // Ends the progress display: the last state on a line of its own.
    void Finish();

    // What the line shows now: "Loop 2 Number of Input to Blast [17/120] 4.20 blast/s
    // Passed: 3 Failed: 1".
    std::string Line() const;

private:
    void Render(bool force);

    std::ostream& err_;
    const bool terminal_;
    mutable std::mutex lock_;
    RunPhase phase_ = RunPhase::Reading;
    bool phaseShown_ = false;
    std::string passLabel_, pass_, rate_, counts_;
    std::string shown_;      // the line last written
    std::string lastMajor_;  // pass and phase when a plain line was last written
    std::chrono::steady_clock::time_point lastWrite_{};
    bool stallTold_ = false;
};

}  // namespace pembrask::cli
