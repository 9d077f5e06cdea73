/*
 * Shows a run's progress on one status line built from texts that each observer event stores.
 * Every event takes the lock, updates its field and calls Render, which writes only when the line
 * has changed. Unless forced, Render also waits for an interval since the last write: 100 ms for
 * redraws in place on a terminal, or 10 s for plain lines, which are written at once when the pass
 * or phase changes. A message that needs a line of its own first erases the status line, then
 * clears shown_ so the status is written again below it.
 */
#include "cli/ConsoleProgress.h"

#include <ostream>

#include "pipeline/run/RunTexts.h"
#include "pipeline/table/ProbeTable.h"

namespace pembrask::cli {

namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kPlainInterval = std::chrono::seconds(10);
constexpr size_t kRemarksShown = 20;

}  // namespace

ConsoleProgress::ConsoleProgress(std::ostream& err, bool terminal)
    : err_(err), terminal_(terminal) {}

void ConsoleProgress::PhaseChanged(RunPhase phase, int64_t /*total*/) {
    std::lock_guard<std::mutex> guard(lock_);
    phase_ = phase;
    // The Prepared phase leaves the phase part of the line empty.
    phaseShown_ = phase != RunPhase::Prepared;
    Render(false);
}

void ConsoleProgress::TablePrepared(const std::vector<ProbeRecord>& /*records*/,
                                    const TableSummary& table) {
    std::lock_guard<std::mutex> guard(lock_);
    const std::vector<std::string> remarks = TableRemarks(table, kRemarksShown);
    if (remarks.empty()) return;
    // "\r" returns to the line's start and "\x1b[K" erases to its end, so the remark does not land
    // on top of the status text.
    if (terminal_ && !shown_.empty()) err_ << "\r\x1b[K";
    for (const std::string& remark : remarks) err_ << "pembrask-cli: " << remark << '\n';
    err_ << std::flush;
    // Clearing shown_ makes the next Render write the status again, even if it is unchanged.
    shown_.clear();
}

void ConsoleProgress::LoopProgressed(const LoopProgress& progress) {
    std::lock_guard<std::mutex> guard(lock_);
    passLabel_ = LoopLabelText(progress.loop);
    pass_ = LoopProgressText(progress);
    Render(false);
}

void ConsoleProgress::RateMeasured(double probesPerSecond) {
    std::lock_guard<std::mutex> guard(lock_);
    rate_ = RateText(probesPerSecond);
    Render(false);
}

void ConsoleProgress::CountsChanged(int32_t passedGenes, int32_t failedGenes) {
    std::lock_guard<std::mutex> guard(lock_);
    counts_ = CountsText(passedGenes, failedGenes);
    Render(false);
}

void ConsoleProgress::RunEnded(const RunEnd& /*end*/) {
    std::lock_guard<std::mutex> guard(lock_);
    // Hides phase and pass and forces a render, so the final counts are shown at once, whatever
    // the interval.
    phaseShown_ = false;
    passLabel_.clear();
    Render(true);
}

void ConsoleProgress::SearchStalled(const std::string& notice) {
    std::lock_guard<std::mutex> guard(lock_);
    // An empty notice means the searches go on again; it is reported only after a stall was
    // reported.
    if (notice.empty() && !stallTold_) return;
    stallTold_ = !notice.empty();
    if (terminal_ && !shown_.empty()) err_ << "\r\x1b[K";
    err_ << "pembrask-cli: " << (notice.empty() ? "the searches go on" : notice) << '\n';
    shown_.clear();
    Render(true);
}

void ConsoleProgress::Noticed(const std::string& notice) {
    std::lock_guard<std::mutex> guard(lock_);
    if (terminal_ && !shown_.empty()) err_ << "\r\x1b[K";
    err_ << "pembrask-cli: note: " << notice << '\n';
    shown_.clear();
    Render(true);
}

std::string ConsoleProgress::Line() const {
    std::string line;
    auto add = [&line](const std::string& text) {
        if (text.empty()) return;
        if (!line.empty()) line += ' ';
        line += text;
    };
    if (phaseShown_) {
        if (phase_ == RunPhase::Searching) {
            add(passLabel_);
            add(PhaseTitle(phase_));
            add(pass_);
            add(rate_);
        } else {
            add(PhaseTitle(phase_));
            add(PhaseDetail(phase_));
        }
    }
    // The counts stand apart from the progress text, after two blanks.
    if (!counts_.empty()) line += (line.empty() ? "" : "  ") + counts_;
    return line;
}

void ConsoleProgress::Render(bool force) {
    const std::string line = Line();
    // An unchanged line is never written again, which keeps a log free of repeats.
    if (line.empty() || line == shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (terminal_) {
        // Updates within 100 ms of the last write are dropped; the next event after the interval
        // shows the latest state.
        if (!force && now - lastWrite_ < kTerminalInterval) return;
        err_ << '\r' << line << "\x1b[K" << std::flush;
    } else {
        // Plain lines for a log: one when the pass or the phase changes, else now and then.
        const std::string major =
            passLabel_ + "|" + (phaseShown_ ? PhaseTitle(phase_) + PhaseDetail(phase_) : "");
        if (!force && major == lastMajor_ && now - lastWrite_ < kPlainInterval) return;
        lastMajor_ = major;
        err_ << line << '\n' << std::flush;
    }
    shown_ = line;
    lastWrite_ = now;
}

void ConsoleProgress::Finish() {
    std::lock_guard<std::mutex> guard(lock_);
    // Only an in-place line lacks an end; plain lines already end in a newline.
    if (terminal_ && !shown_.empty()) err_ << '\n' << std::flush;
    shown_.clear();
}

}  // namespace pembrask::cli
