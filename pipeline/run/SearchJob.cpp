#include "pipeline/run/SearchJob.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "base/Errors.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/judging/TuningPasses.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/run/RunState.h"
#include "pipeline/run/RunTexts.h"
#include "pipeline/run/SearchSource.h"
#include "pipeline/search/DatabaseFiles.h"
#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

SearchJob::SearchJob(JobServices services, std::vector<JobProbe> probes)
    : services_(std::move(services)) {
    results_.reserve(probes.size());
    for (const JobProbe& probe : probes) results_.push_back({probe, SearchResult::NoReport, {}, {}});
}

SearchJob::~SearchJob() {
    Join();
}

void SearchJob::Start() {
    started_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { Execute(); });
}

void SearchJob::Join() {
    if (thread_.joinable()) thread_.join();
}

void SearchJob::EndSearch() {
    // Once, when the search ends or the body fails before that.
    if (searched_) return;
    searchSeconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    searched_ = true;
    services_.state.SearchEnded();
}

void SearchJob::Execute() {
    RunState& state = services_.state;
    struct EndHook {
        SearchJob& job;
        ~EndHook() {
            job.EndSearch();
            job.finished_ = true;
            job.services_.state.JobEnded();
        }
    } endHook{*this};

    try {
        SearchRequest request;
        for (const JobResult& result : results_) request.probes.push_back(result.probe.record);
        // The worker's thread id is unique among the jobs alive.
        request.number = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
        request.niceIncrement = NiceIncrement(state.ChildPriority.load());
        request.cancel = &state.CancelSearches;
        request.started = [this] { services_.state.Post(JobEvent{JobEvent::Started, this, {}}); };
        request.stalled = [this](const std::string& notice) {
            services_.state.Post(JobEvent{JobEvent::Stalled, this, notice});
        };
        const SearchReports reports = services_.source.Search(request);
        EndSearch();
        if (services_.database && !reports.whole.empty() &&
            services_.database->Identity() != services_.databaseIdentity) {
            // Made again while the run searched it: this report may be of either database, and
            // the probes judged so far are of the old one. The run stops rather than mix them.
            fatalError_ = DatabaseChangedText(services_.settings);
            return;
        }
        if (reports.cancelled) {
            // A stop ended the search: its probes stay unjudged for a later run, and the
            // search counts for nothing.
            for (JobResult& result : results_) result.result = SearchResult::Cancelled;
            return;
        }
        missingReason_ = reports.missingReason;
        for (size_t i = 0; i < results_.size(); ++i) {
            JobResult& result = results_[i];
            if (!reports.notKept.empty() && !reports.notKept[i].empty()) {
                result.result = SearchResult::NoKeptReport;
                result.why = reports.notKept[i];
                continue;
            }
            if (!reports.parts[i]) continue;
            const std::string_view report = *reports.parts[i];
            const ProbeRecord& record = *result.probe.record;
            if (!services_.keepReports.empty()) {
                KeptReports::Keep(services_.keepReports, record, report);
            }
            const auto length = static_cast<int32_t>(record.sequence.size());
            result.outcome = JudgeProbe(report, {record.gene, length, record.sequence},
                                        services_.settings, services_.genes);
            result.outcome.tuning = std::make_shared<const TuningPasses>(
                TuningPassesOf(MeasureReport(report, length, services_.settings), length,
                               services_.settings, result.outcome.reason == Reason::Target));
            result.result = SearchResult::Judged;
        }
    } catch (const Error& e) {
        // A kept report could not be written: the run stops, and the probes stay queued.
        fatalError_ = e.what();
    } catch (const std::exception& e) {
        // A failure inside the job: its probes not yet judged are searched again.
        if (missingReason_.empty()) missingReason_ = std::string("the search job failed: ") + e.what();
    }
}

}  // namespace pembrask
