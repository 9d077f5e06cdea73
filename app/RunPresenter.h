#pragma once

// Carries what a run reports to the main window's thread. Events arrive on the run's threads;
// each is folded into one snapshot of what the window should show, and one queued call at a
// time applies the latest snapshot to the widgets. The window thus never waits for the run,
// and a burst of events costs one repaint. The tree's items are built on the run's thread
// when preparation hands over the table; the searches started and probes judged since the
// last showing are kept in order, to be applied to those items.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ResultTreeView.h"
#include "pipeline/run/RunObserver.h"

// What the window shows of a run at one moment.
struct RunSnapshot {
    pembrask::RunPhase phase = pembrask::RunPhase::Reading;
    int64_t phaseTotal = 0;
    int64_t phaseDone = 0;
    pembrask::LoopProgress loop;
    std::string rate;  // empty until the first rate of the run
    bool hasCounts = false;
    int32_t passedGenes = 0;
    int32_t failedGenes = 0;
    // What preparation found wrong with the table, shown once: the first lines and a count.
    std::vector<std::string> tableRemarks;
    // The tree of the table, once, when preparation is over.
    std::shared_ptr<BuiltTree> tree;
    // In the order they happened: a search started (its probes), or a probe judged (one).
    struct TreeEvent {
        bool judged = false;
        std::vector<const pembrask::ProbeRecord*> probes;
    };
    std::vector<TreeEvent> treeEvents;
    // What the run said once of itself since the last showing.
    std::vector<std::string> notices;
    // The latest notice of a search that makes no progress; empty while the searches go on.
    std::string stall;
    bool ended = false;
    pembrask::RunEnd end;
};

class RunPresenter : public QObject, public pembrask::RunObserver {
    Q_OBJECT

public:
    // show runs on the window's thread with the latest snapshot.
    RunPresenter(QObject* parent, std::function<void(const RunSnapshot&)> show);

    // A new run: the snapshot starts afresh.
    void Reset();

    void PhaseChanged(pembrask::RunPhase phase, int64_t total) override;
    void PhaseProgress(int64_t done) override;
    void TablePrepared(const std::vector<pembrask::ProbeRecord>& records,
                       const pembrask::TableSummary& table) override;
    void LoopProgressed(const pembrask::LoopProgress& progress) override;
    void RateMeasured(double probesPerSecond) override;
    void CountsChanged(int32_t passedGenes, int32_t failedGenes) override;
    void SearchStarted(const std::vector<const pembrask::ProbeRecord*>& probes) override;
    void ProbeJudged(const pembrask::ProbeRecord& probe) override;
    void SearchStalled(const std::string& notice) override;
    void Noticed(const std::string& notice) override;
    void RunEnded(const pembrask::RunEnd& end) override;

private:
    // Called with lock_ held, after the snapshot changed.
    void Post();
    void Apply();

    std::function<void(const RunSnapshot&)> show_;
    std::mutex lock_;
    RunSnapshot snapshot_;
    bool posted_ = false;
};
