#pragma once

// Where a run's searches get their reports. One interface, three kinds:
// - blastall on this machine, one child per search;
// - blastall as SLURM jobs (srun), which a stop can cancel on the cluster;
// - the reports an earlier run kept (`rejudge`, Judge Again), read instead of searched.
// A search of several probes gives each probe its own part of the report, found by the
// title its query had; a probe without one is searched again by the run, or, from kept
// reports, stays unjudged. Nothing here judges or records.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pembrask {

struct ProbeRecord;
struct RunSettings;
class KeptReports;

// One search, as the job that makes it asks for it.
struct SearchRequest {
    std::vector<const ProbeRecord*> probes;
    std::string number;  // unique among the searches alive
    int niceIncrement = 0;
    const std::atomic<bool>* cancel = nullptr;  // raised: end the search at once
    std::function<void()> started;              // the search has begun
    // The search stopped making progress (the text says how), or goes on again ("").
    std::function<void(const std::string&)> stalled;
};

// What a search brought back.
struct SearchReports {
    // Each probe's report, in the order asked; none for a probe without one.
    std::vector<std::optional<std::string_view>> parts;
    // Why the probes without a report have none; they are searched again.
    std::string missingReason;
    // Kept reports: why a probe has none (empty when it has one); such a probe stays unjudged.
    std::vector<std::string> notKept;
    bool cancelled = false;  // a stop ended the search: its probes count no search
    // The text the parts lie in.
    std::string whole;
    std::vector<std::string> owned;
};

class SearchSource {
public:
    virtual ~SearchSource() = default;
    virtual SearchReports Search(const SearchRequest& request) const = 0;
    // Ends the searches alive where that leaves nothing behind (jobs on a cluster); searches
    // on this machine are let finish. Safe from any thread.
    virtual void CancelAlive() const {}
    // The run is over: whatever the searches keep between them goes.
    virtual void Finish() {}
};

// The title that names a probe in a query file of several records: "line_12".
std::string QueryTitle(const ProbeRecord& record);

// blastall on this machine, or as SLURM jobs when the settings say so; runTag names the run's
// jobs on a cluster.
std::unique_ptr<SearchSource> MakeBlastSource(const RunSettings& settings,
                                              const std::string& runTag);

// The reports kept in a folder by an earlier run, read by probe.
std::unique_ptr<SearchSource> MakeKeptReportSource(const KeptReports& reports);

}  // namespace pembrask
