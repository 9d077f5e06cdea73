#pragma once

// The run's progress on a terminal: the texts the window shows in its labels and status bar,
// on one line redrawn in place, or as plain lines when the output is not a terminal.

#include <chrono>
#include <iosfwd>
#include <string>

#include "pipeline/SleepingRunView.h"

namespace pembrask::cli {

class ConsoleRunView : public SleepingRunView {
public:
    ConsoleRunView(std::ostream& err, bool terminal);

    void SetLabel(ViewLabel label, const std::string& text) override;
    void ShowLabel(ViewLabel label, bool visible) override;
    void SetCounts(const std::string& text) override;
    void ProcessEvents() override { Render(false); }

    // Ends the progress display: the last state on a line of its own.
    void Finish();

    // What the line shows now: "Loop 2 Number of Input to Blast [17/120] 4.20 blast/s
    // Passed: 3 Failed: 1".
    std::string Line() const;

protected:
    void Idle() override { Render(false); }

private:
    void Render(bool force);

    std::ostream& err_;
    bool terminal_;
    std::string labels_[5];
    bool visible_[5] = {};
    std::string counts_;
    std::string shown_;      // the line last written
    std::string lastMajor_;  // loop and phase when a plain line was last written
    std::chrono::steady_clock::time_point lastWrite_{};
};

}  // namespace pembrask::cli
