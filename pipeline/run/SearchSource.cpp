/*
 * Builds the two search sources behind SearchSource: one runs BlastSearch over a job's probes and
 * cuts the single report into each probe's part by query title; the other reads each probe's kept
 * report instead of searching. A job calls Search once per request and gets back one entry of
 * `parts` per probe, in request order, each a view into the returned `whole` or `owned` strings.
 * Only the blast source does anything on CancelAlive and Finish.
 */
#include "pipeline/run/SearchSource.h"

#include "pipeline/judging/ReportSplitter.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/search/BlastSearch.h"
#include "pipeline/search/ClusterSearch.h"
#include "pipeline/table/ProbeRecord.h"
#include "settings/RunSettings.h"

namespace pembrask {

// Search writes this title into each query and later looks each probe's part up by it, so both
// uses must produce the same text.
std::string QueryTitle(const ProbeRecord& record) {
    return "line_" + std::to_string(record.line);
}

namespace {

class BlastSource : public SearchSource {
public:
    BlastSource(const RunSettings& settings, const std::string& runTag)
        : settings_(settings), search_(settings, runTag) {}

    SearchReports Search(const SearchRequest& request) const override {
        SearchReports out;
        // Sized before the search, so a cancelled or failed search still returns one empty entry
        // per probe, which SearchJob leaves as NoReport.
        out.parts.resize(request.probes.size());
        std::vector<SearchQuery> queries;
        for (const ProbeRecord* probe : request.probes) {
            queries.push_back({QueryTitle(*probe), probe->sequence});
        }
        SearchOutcome search = search_.Run(queries, request.number, request.niceIncrement,
                                           request.started, request.cancel, request.stalled);
        if (search.cancelled) {
            out.cancelled = true;
            return out;
        }
        if (!search.gotReport) {
            out.missingReason = search.missingReason;
            return out;
        }
        out.whole = std::move(search.report);
        // One probe: the whole report is its part, with no split and no title lookup.
        if (request.probes.size() == 1) {
            out.parts[0] = out.whole;
            return out;
        }
        // Each probe is judged on its own part of the report, found by its title.
        const std::vector<ReportPart> parts = SplitReport(out.whole);
        const auto byTitle = WholePartsByTitle(parts);
        int32_t missing = 0;
        std::string firstMissing;
        for (size_t i = 0; i < request.probes.size(); ++i) {
            const std::string title = QueryTitle(*request.probes[i]);
            const auto part = byTitle.find(title);
            if (part != byTitle.end()) {
                out.parts[i] = part->second;
            } else if (missing++ == 0) {
                firstMissing = title;
            }
        }
        // For example "its report lacks the part of 2 of 10 probes (the first: line_7); it was cut
        // short"; those probes keep an empty part and are searched again.
        if (missing > 0) {
            out.missingReason = "its report lacks the part of " + std::to_string(missing) +
                                " of " + std::to_string(request.probes.size()) +
                                " probes (the first: " + firstMissing + "); " +
                                (parts.empty() ? "it holds no part at all" : "it was cut short");
        }
        return out;
    }

    void CancelAlive() const override {
        // Only cluster jobs, found by the run tag, are cancelled; children on this machine are let
        // finish.
        if (UsesSlurm(settings_)) CancelClusterJobs(search_.RunTag());
    }

    void Finish() override { search_.RemoveFolder(); }

private:
    const RunSettings& settings_;
    BlastSearch search_;
};

class KeptReportSource : public SearchSource {
public:
    explicit KeptReportSource(const KeptReports& reports) : reports_(reports) {}

    SearchReports Search(const SearchRequest& request) const override {
        SearchReports out;
        out.parts.resize(request.probes.size());
        out.notKept.resize(request.probes.size());
        out.owned.resize(request.probes.size());
        // Called at once because no child has to start; guarded since the callback may be empty.
        if (request.started) request.started();
        for (size_t i = 0; i < request.probes.size(); ++i) {
            // When Read fails without giving a reason, a default one is set, so every probe
            // without a part has a non-empty notKept, which SearchJob turns into NoKeptReport.
            if (reports_.Read(*request.probes[i], out.owned[i], out.notKept[i])) {
                out.parts[i] = out.owned[i];
            } else if (out.notKept[i].empty()) {
                out.notKept[i] = "it has no kept report";
            }
        }
        return out;
    }

private:
    const KeptReports& reports_;
};

}  // namespace

std::unique_ptr<SearchSource> MakeBlastSource(const RunSettings& settings,
                                              const std::string& runTag) {
    return std::make_unique<BlastSource>(settings, runTag);
}

std::unique_ptr<SearchSource> MakeKeptReportSource(const KeptReports& reports) {
    return std::make_unique<KeptReportSource>(reports);
}

}  // namespace pembrask
