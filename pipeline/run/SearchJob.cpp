#include "pipeline/run/SearchJob.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

#include "base/Errors.h"
#include "pipeline/judging/ReportScanner.h"
#include "pipeline/judging/ReportSplitter.h"
#include "pipeline/run/RunState.h"
#include "pipeline/search/BlastSearch.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

SearchJob::SearchJob(JobServices services, std::vector<JobProbe> probes, int32_t pass)
    : services_(services), probes_(std::move(probes)), pass_(pass) {}

SearchJob::~SearchJob() {
    Join();
}

void SearchJob::Start() {
    thread_ = std::thread([this] { Execute(); });
}

void SearchJob::Join() {
    if (thread_.joinable()) thread_.join();
}

std::string SearchJob::QueryTitle(const ProbeRecord& record) {
    return "line_" + std::to_string(record.line);
}

void SearchJob::Judge(JobProbe& probe, std::string_view report) {
    services_.recorder.KeepReport(probe, report);
    const auto length = static_cast<int32_t>(probe.record->sequence.size());
    const ScanOutcome outcome = ScanReport(report, length, services_.settings);
    services_.recorder.Record(probe, outcome, pass_);
}

void SearchJob::Execute() {
    RunState& state = services_.state;
    struct EndHook {
        SearchJob& job;
        ~EndHook() {
            {
                std::lock_guard<std::mutex> guard(job.services_.state.noteLock);
                for (const JobProbe& probe : job.probes_) {
                    job.services_.state.inFlight.erase(probe.record);
                }
            }
            job.finished_ = true;
            job.services_.state.JobEnded();
        }
    } endHook{*this};

    try {
        std::vector<SearchQuery> queries;
        {
            std::lock_guard<std::mutex> guard(state.noteLock);
            for (const JobProbe& probe : probes_) {
                state.inFlight[probe.record] = probe.record->gene + " " + probe.record->sequence;
                queries.push_back({QueryTitle(*probe.record), probe.record->sequence});
            }
        }
        // The worker's thread id is unique among the jobs alive.
        const std::string number = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
        const SearchOutcome search =
            services_.search.Run(queries, number, NiceIncrement(state.ChildPriority.load()),
                                 [this] { services_.recorder.SearchStarted(probes_); });
        if (!search.gotReport) {
            // No report: the probes stay queued and are tried again in the next pass.
            state.NoteMissingReport(static_cast<int32_t>(probes_.size()), search.childStarted,
                                    search.missingReason);
            return;
        }
        if (probes_.size() == 1) {
            Judge(probes_.front(), search.report);
            return;
        }
        // Each probe is judged on its own part of the report, found by its title.
        const std::vector<ReportPart> parts = SplitReport(search.report);
        const auto byTitle = WholePartsByTitle(parts);
        int32_t missing = 0;
        std::string firstMissing;
        for (JobProbe& probe : probes_) {
            const auto part = byTitle.find(QueryTitle(*probe.record));
            if (part == byTitle.end()) {
                if (missing++ == 0) firstMissing = QueryTitle(*probe.record);
                continue;
            }
            Judge(probe, part->second);
        }
        if (missing > 0) {
            // Like a missing report: those probes stay queued for the next pass.
            state.NoteMissingReport(
                missing, true,
                "its report lacks the part of " + std::to_string(missing) + " of " +
                    std::to_string(probes_.size()) + " probes (the first: " + firstMissing + "); " +
                    (parts.empty() ? "it holds no part at all" : "it was cut short"));
        }
    } catch (const Error& e) {
        // An output, the results table or a kept report could not be written: the run stops,
        // and the probes not yet recorded stay queued.
        state.NoteFatalError(e.what());
    } catch (const std::exception&) {
        // A failure inside the job leaves its probes not yet recorded queued for the next pass.
    }
}

}  // namespace pembrask
