/*
 * Drives a run from the window on the calling thread. Run prepares the tables and output files,
 * then Start repeats passes over the work queue until it empties, Running is cleared, or a pass
 * ends in error. Each pass hands every queue entry to its own worker thread, at most kMaxJobs at a
 * time, and keeps the window alive by processing its events between dispatches. Workers and
 * controller share state_, which carries the Running flag, the gene counts and the notes of
 * missing reports and fatal errors.
 */
#include "pipeline/RunController.h"

#include <cstdio>
#include <system_error>

#include "pipeline/Errors.h"
#include "pipeline/HashInit.h"
#include "pipeline/RunView.h"
#include "pipeline/Socket2FileThread.h"
#include "settings/TypesProj.h"

namespace pembrask {

namespace {

// Formats two integers through a 64-byte buffer; snprintf cuts anything longer, so the text is at
// most 63 characters.
std::string Format(const char* format, int32_t a, int32_t b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

RunController::RunController(const RunSettings& settings, GeneTable& table, ResultTree& tree,
                             RunView& view, std::recursive_mutex& outputLock)
    : settings_(settings),
      table_(table),
      tree_(tree),
      view_(view),
      state_(settings, table, tree, view, prepared_, outputLock) {}

// Clears Running, then joins every job still held before the state they share is destroyed.
RunController::~RunController() {
    state_.Running = false;
    for (auto& job : jobs_) job->Join();
}

std::string RunController::RateText(int64_t milliseconds, int32_t jobs) {
    // Adding 1 ms keeps the divisor above zero: 5 jobs in 0 ms read 5 / 0.001 = 5000.00 blast/s,
    // and 5 jobs in 2499 ms read 5 / 2.5 = 2.00.
    const double seconds = static_cast<double>(milliseconds + 1) / 1000.0;
    char text[64];
    // %f follows the locale's decimal point, which the user expects.
    std::snprintf(text, sizeof text, "%.2f blast/s", jobs / seconds);
    return text;
}

void RunController::Run() {
    // A second call while a run is active returns at once.
    if (busy_) return;
    busy_ = true;
    stopRequested_ = false;
    view_.SetRunEnabled(false);
    // Restores busy_ and the Run button on every way out, including an exception from PrepareRun
    // or Start.
    struct Done {
        RunController& controller;
        ~Done() {
            controller.busy_ = false;
            controller.view_.SetRunEnabled(true);
        }
    } done{*this};

    PrepareRun(settings_, table_, tree_, view_, prepared_);
    // preparedHook_, when set, runs after preparation and before the first pass.
    if (preparedHook_) preparedHook_();
    view_.ShowProgress(true);
    try {
        Start();
    } catch (...) {
        // Closing can throw as well; that error is dropped so the rethrow carries the one that
        // stopped the run.
        try {
            prepared_.PassedFile.Close();
            prepared_.FailedFile.Close();
        } catch (const Error&) {
            // The error that stopped the run is the one to tell.
        }
        throw;
    }
    // On a normal end the files are closed here, and an error from closing reaches the caller.
    prepared_.PassedFile.Close();
    prepared_.FailedFile.Close();
}

void RunController::Stop() {
    // A stop during the preparation (a close of the window, say) must hold for the run too.
    stopRequested_ = true;
    state_.Running = false;
    // Wakes the view so that a loop blocked in WaitForEvents rechecks Running.
    view_.Wake();
}

// Flips between the two child priorities; the caption names the next press: at high priority it
// offers Slower, at normal priority Faster.
void RunController::ToggleSpeed() {
    if (!speedToggle_) {
        state_.ChildPriority = kNormalPriority;
        speedToggle_ = true;
        view_.SetSpeedCaption("Faster");
    } else {
        state_.ChildPriority = kHighPriority;
        speedToggle_ = false;
        view_.SetSpeedCaption("Slower");
    }
}

void RunController::Start() {
    view_.SetRunButtons(true);
    view_.SetSpeedCaption("Slower");
    speedToggle_ = false;
    state_.ActiveWorkers = 0;
    state_.ChildPriority = kHighPriority;

    int32_t queued;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        queued = table_.QueueCount();
    }
    // The texts first, then the labels shown: no label appears with a text of before.
    int32_t loop = 1;
    view_.SetLabel(ViewLabel::Rate, "");
    view_.SetLabel(ViewLabel::Phase, "Number of Input to Blast");
    view_.SetLabel(ViewLabel::Detail, Format("[%d/%d]", queued, queued));
    view_.SetLabel(ViewLabel::Loop, "Loop " + std::to_string(loop));
    for (ViewLabel label : {ViewLabel::Loop, ViewLabel::Rate, ViewLabel::Phase, ViewLabel::Detail}) {
        view_.ShowLabel(label, true);
    }
    view_.ShowProgress(true);

    // A Stop during preparation left stopRequested_ set, so Running starts false and the loop
    // below runs no pass.
    state_.Running = !stopRequested_;
    rateClock_ = std::chrono::steady_clock::now();
    state_.PassedGenes = 0;
    state_.FailedGenes = 0;
    {
        std::lock_guard<std::mutex> guard(state_.noteLock);
        state_.outcomes.clear();
        state_.fatalError.clear();
    }

    std::string error;
    // Passes repeat while Running holds and the queue is not empty; an error breaks out with its
    // message.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(table_.TableLock());
            if (!state_.Running || table_.QueueCount() == 0) break;
        }
        {
            std::lock_guard<std::mutex> guard(state_.noteLock);
            state_.jobsWithoutReport = 0;
        }
        RunPass(loop);
        // position_ counts the entries dispatched in the pass just run; RunPass resets it at the
        // start of the next pass.
        const int32_t dispatched = position_;
        ++loop;
        view_.SetLabel(ViewLabel::Loop, "Loop " + std::to_string(loop));
        WaitForAllJobs();

        // The note lock is held to the end of the body while fatalError and jobsWithoutReport are
        // read.
        std::lock_guard<std::mutex> guard(state_.noteLock);
        if (!state_.fatalError.empty()) {
            error = state_.fatalError;
            break;
        }
        // Without a single report in a whole pass, every further pass would fail the same
        // way: stop and say why instead of looping until the user gives up.
        if (dispatched > 0 && state_.jobsWithoutReport == dispatched) {
            error = "No probe of loop " + std::to_string(loop - 1) + " got a report from \"" +
                    FullPath(settings_.BlastLocation) + "\": " + state_.lastMissingReport.reason;
            break;
        }
    }
    // loop starts at 1, so this is the number of passes entered: 0 when the queue was empty or a
    // stop came first.
    passesDone_ = loop - 1;
    // EndRun runs before the throw, so the view is restored even when the run fails.
    EndRun();
    if (!error.empty()) throw Error(error);
}

// Dispatches one job per queue entry while fewer than kMaxJobs are active, pumping view events
// between steps; it returns when the cursor runs off the queue or Running is cleared, with jobs
// possibly still running.
void RunController::RunPass(int32_t loop) {
    QueueEntry* cursor;
    int32_t passSize;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        passSize = table_.QueueCount();
        cursor = table_.QueueHead();
    }
    view_.SetProgressMaximum(passSize);
    view_.SetProgressPosition(0);
    position_ = 0;
    positionAtRate_ = 0;

    while (state_.Running && cursor) {
        ReapFinishedJobs();
        if (state_.ActiveWorkers < kMaxJobs) {
            ++position_;
            view_.StepProgress(1);
            // Shows the entries left: in a pass of 10, after the third dispatch it reads [7/10].
            view_.SetLabel(ViewLabel::Detail, Format("[%d/%d]", passSize - position_, passSize));
            QueueEntry* entry = cursor;
            {
                // Move on before the job starts: the job may remove the entry it came from.
                std::lock_guard<std::mutex> guard(table_.TableLock());
                cursor = entry->next;
            }
            Dispatch(entry, loop);
            // Every fifth dispatch of a pass measures the rate of those five over the time since
            // the clock was last set.
            if (position_ - positionAtRate_ == 5) {
                const auto now = std::chrono::steady_clock::now();
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - rateClock_).count();
                view_.SetLabel(ViewLabel::Rate, RateText(ms, position_ - positionAtRate_));
                positionAtRate_ = position_;
                rateClock_ = now;
            }
        }
        UpdateCounts();
        // With every slot taken it blocks in WaitForEvents rather than spin; otherwise it only
        // drains pending events and goes on dispatching.
        if (state_.ActiveWorkers >= kMaxJobs) {
            view_.WaitForEvents();
        } else {
            view_.ProcessEvents();
        }
    }
}

// Reads the entry's gene and current probe under the table lock, then starts a job for that one
// probe; ActiveWorkers is raised before Start and lowered again if no thread can be made.
void RunController::Dispatch(QueueEntry* entry, int32_t loop) {
    GeneEntry* gene;
    ProbeEntry* probe;
    {
        std::lock_guard<std::mutex> guard(table_.TableLock());
        gene = entry->gene;
        probe = entry->currentProbe;
    }
    auto job = std::make_unique<TMyThread>(state_, gene, probe, loop);
    ++state_.ActiveWorkers;
    try {
        job->Start();
    } catch (const std::system_error& e) {
        // No thread, no job: its probe stays queued like one whose search gave no report.
        --state_.ActiveWorkers;
        state_.NoteMissingReport(false, std::string("a worker thread could not be started: ") +
                                            e.what());
        return;
    }
    jobs_.push_back(std::move(job));
}

// Joins and drops each job that reports Finished, so jobs_ keeps only unfinished ones.
void RunController::ReapFinishedJobs() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if ((*it)->Finished()) {
            (*it)->Join();
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
}

// Keeps the counts fresh and the window responsive until ActiveWorkers reaches 0, then joins every
// job and empties the list for the next pass.
void RunController::WaitForAllJobs() {
    while (state_.ActiveWorkers > 0) {
        UpdateCounts();
        view_.WaitForEvents();
    }
    for (auto& job : jobs_) job->Join();
    jobs_.clear();
}

void RunController::UpdateCounts() {
    view_.SetCounts(Format("Passed: %d Failed: %d", state_.PassedGenes, state_.FailedGenes));
}

// Undoes Start's view changes: final counts, progress and the four labels hidden, run buttons
// released and options enabled again.
void RunController::EndRun() {
    UpdateCounts();
    view_.ShowProgress(false);
    for (ViewLabel label : {ViewLabel::Phase, ViewLabel::Detail, ViewLabel::Loop, ViewLabel::Rate}) {
        view_.ShowLabel(label, false);
    }
    view_.SetRunButtons(false);
    view_.SetOptionsEnabled(true);
    state_.Running = false;
}

}  // namespace pembrask
