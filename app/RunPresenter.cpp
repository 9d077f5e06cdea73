/*
 * Collects a run's reports, which arrive on the run's threads, into one snapshot that the window's
 * thread shows. Each report takes lock_, changes snapshot_ and calls Post. Post queues at most one
 * Apply until that Apply runs. Apply takes the pending tree events, copies the snapshot, clears
 * the parts shown only once and calls show_ outside the lock.
 */
#include "app/RunPresenter.h"

#include "pipeline/run/RunTexts.h"

RunPresenter::RunPresenter(QObject* parent, std::function<void(const RunSnapshot&)> show)
    : QObject(parent), show_(std::move(show)) {}

void RunPresenter::Reset() {
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_ = RunSnapshot();
}

void RunPresenter::PhaseChanged(pembrask::RunPhase phase, int64_t total) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_.phase = phase;
    snapshot_.phaseTotal = total;
    // A new phase counts its progress from zero.
    snapshot_.phaseDone = 0;
    // The rate label stays empty until this run's first measured rate arrives.
    if (phase == pembrask::RunPhase::Searching) snapshot_.rate.clear();
    Post();
}

void RunPresenter::PhaseProgress(int64_t done) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_.phaseDone = done;
    Post();
}

void RunPresenter::TablePrepared(const std::vector<pembrask::ProbeRecord>& records,
                                 const pembrask::TableSummary& table) {
    // Built outside the lock: the window goes on showing the progress meanwhile.
    std::shared_ptr<BuiltTree> tree =
        ResultTreeView::Build(records, [this](int64_t genes) { PhaseProgress(genes); });
    // Build's callback calls PhaseProgress, which takes lock_ itself; holding the non-recursive
    // mutex during Build would deadlock.
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_.tree = std::move(tree);
    // Events queued before this tree existed are dropped, since the new items are built from the
    // records as they stand now.
    snapshot_.treeEvents.clear();
    snapshot_.tableRemarks = pembrask::TableRemarks(table, 5);
    Post();
}

void RunPresenter::SearchStarted(const std::vector<const pembrask::ProbeRecord*>& probes) {
    std::lock_guard<std::mutex> guard(lock_);
    // A started search is stored with judged false and a copy of its probe pointers.
    snapshot_.treeEvents.push_back({false, probes});
    Post();
}

void RunPresenter::SearchStalled(const std::string& notice) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_.stall = notice;
    Post();
}

void RunPresenter::Noticed(const std::string& notice) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_.notices.push_back(notice);
    Post();
}

void RunPresenter::ProbeJudged(const pembrask::ProbeRecord& probe) {
    std::lock_guard<std::mutex> guard(lock_);
    // The event keeps the probe's address, not a copy of the record.
    snapshot_.treeEvents.push_back({true, {&probe}});
    Post();
}

void RunPresenter::LoopProgressed(const pembrask::LoopProgress& progress) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_.loop = progress;
    Post();
}

void RunPresenter::RateMeasured(double probesPerSecond) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_.rate = pembrask::RateText(probesPerSecond);
    Post();
}

void RunPresenter::CountsChanged(int32_t passedGenes, int32_t failedGenes) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_.hasCounts = true;
    snapshot_.passedGenes = passedGenes;
    snapshot_.failedGenes = failedGenes;
    Post();
}

void RunPresenter::RunEnded(const pembrask::RunEnd& end) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshot_.ended = true;
    snapshot_.end = end;
    Post();
}

void RunPresenter::Post() {
    // posted_ is read and set under lock_, so several reports arriving together share one queued
    // Apply.
    if (posted_) return;
    posted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Apply(); }, Qt::QueuedConnection);
}

void RunPresenter::Apply() {
    RunSnapshot shown;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Cleared before showing, so that an event from now on posts again and is not lost.
        posted_ = false;
        std::vector<RunSnapshot::TreeEvent> events;
        // The events are moved out before the copy, so they are not copied and snapshot_ starts
        // the next batch empty.
        events.swap(snapshot_.treeEvents);
        shown = snapshot_;
        shown.treeEvents = std::move(events);
        // The end, the table's remarks, the notices, the tree and its events are shown once.
        snapshot_.ended = false;
        snapshot_.tableRemarks.clear();
        snapshot_.notices.clear();
        snapshot_.tree.reset();
        snapshot_.treeEvents.clear();
    }
    // The widgets are updated outside the lock, so the run's threads never wait on the window.
    show_(shown);
}
