#pragma once

// What a run reports while it works, as data. The window and the command line each turn it
// into their own texts and controls; the core never names a widget.
//
// Every call comes from the run's controlling thread, one at a time (which is not the window's
// thread when the run was started with ProbeRun::Start). An observer should be quick: the
// run's recording waits for it.

#include <cstdint>
#include <string>
#include <vector>

namespace pembrask {

struct ProbeRecord;
struct TableSummary;

enum class RunPhase {
    Reading,    // the probe table is being read into memory
    Grouping,   // its lines are checked and grouped by gene; progress counts bytes
    Presenting, // the table is handed to the observer (TablePrepared), which may show it
    Prepared,   // preparation is over
    Searching,  // the searches run, loop after loop
};

// Where the run stands: "Loop 2", "[170/1200]".
struct LoopProgress {
    int32_t loop = 1;        // the loop being searched or recorded; it never goes back
    int32_t probes = 0;    // probes the run hands to searches: those so far and those left
    int32_t searched = 0;  // probes the run has handed to searches so far
};

enum class RunEndKind {
    Completed,  // every gene was checked to its end
    Stopped,    // "Stop": the searches alive finished or were ended, the rest stays unchecked
    Failed,     // the preparation or the run failed; see RunEnd::error
};

struct RunEnd {
    RunEndKind kind = RunEndKind::Completed;
    std::string error;       // the message for the user, when failed
    bool prepared = false;   // the preparation had finished (the tree is built)
    int32_t loopsDone = 0;  // the highest loop a probe was judged in
};

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // A new phase; total is what its progress counts up to (bytes, genes), or 0.
    virtual void PhaseChanged(RunPhase /*phase*/, int64_t /*total*/) {}
    // How far the phase has come, in its own units.
    virtual void PhaseProgress(int64_t /*done*/) {}

    // Preparation is over and the output files are open: one record per table line that
    // carries a probe or was skipped (those of a resumed run judged already), and what
    // preparation found in the table. The records stay valid, and in place, until the run is
    // destroyed; a record's outcome is written before the record is reported judged.
    virtual void TablePrepared(const std::vector<ProbeRecord>& /*records*/,
                               const TableSummary& /*table*/) {}

    virtual void LoopProgressed(const LoopProgress& /*progress*/) {}
    // Probes recorded per second since the searching began, told every five or more.
    virtual void RateMeasured(double /*probesPerSecond*/) {}
    // Genes with an accepted probe, and genes whose every probe failed.
    virtual void CountsChanged(int32_t /*passedGenes*/, int32_t /*failedGenes*/) {}
    // One search of these probes has started.
    virtual void SearchStarted(const std::vector<const ProbeRecord*>& /*probes*/) {}
    // A probe was judged and its outcome recorded in the output files.
    virtual void ProbeJudged(const ProbeRecord& /*probe*/) {}
    // A search has stopped making progress (the text says how), or, with an empty text, the
    // searches go on again.
    virtual void SearchStalled(const std::string& /*notice*/) {}

    // Something the user should know of the whole run, said once on the controlling thread:
    // that the own gene of some probes cannot be checked, say.
    virtual void Noticed(const std::string& /*notice*/) {}

    // The run is over; nothing else is reported after this.
    virtual void RunEnded(const RunEnd& /*end*/) {}
};

}  // namespace pembrask
