#include "pipeline/run/SearchJob.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

#include "base/Errors.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/judging/ReportSplitter.h"
#include "pipeline/judging/TuningPasses.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/run/RunState.h"
#include "pipeline/run/RunTexts.h"
#include "pipeline/search/DatabaseFiles.h"
#include "pipeline/search/BlastSearch.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

SearchJob::SearchJob(JobServices services, std::vector<JobProbe> probes, bool recordHere)
    : services_(services), recordHere_(recordHere) {
    results_.reserve(probes.size());
    for (const JobProbe& probe : probes) results_.push_back({probe, SearchResult::NoReport, {}});
}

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

void SearchJob::Judge(JobResult& result, std::string_view report) {
    services_.recorder.KeepReport(result.probe, report);
    const ProbeRecord& record = *result.probe.record;
    const auto length = static_cast<int32_t>(record.sequence.size());
    result.outcome = JudgeProbe(report, {record.gene, length, record.sequence}, services_.settings,
                                services_.genes);
    result.outcome.tuning = std::make_shared<const TuningPasses>(
        TuningPassesOf(MeasureReport(report, length, services_.settings), length,
                       services_.settings, result.outcome.reason == Reason::Target));
    result.result = SearchResult::Judged;
    if (!recordHere_) return;
    services_.recorder.Record(result.probe, result.outcome);
    result.result = SearchResult::Recorded;
}

void SearchJob::CountNoReport() {
    // In a run that searches ahead the controller counts them, when it takes the results.
    if (!recordHere_) return;
    for (JobResult& result : results_) {
        if (result.result == SearchResult::NoReport) ++result.probe.record->searchesWithoutReport;
    }
}

void SearchJob::JudgeKeptReports(const std::vector<JobProbe>& probes) {
    try {
        services_.recorder.SearchStarted(probes);
        std::string report;
        std::string problem;
        for (JobResult& result : results_) {
            if (!services_.keptReports->Read(*result.probe.record, report, problem)) {
                result.result = SearchResult::NoKeptReport;
                services_.state.NoteWithoutKeptReport(result.probe.record, problem);
                continue;
            }
            Judge(result, report);
        }
    } catch (const Error& e) {
        services_.state.NoteFatalError(e.what());
    }
}

void SearchJob::Execute() {
    RunState& state = services_.state;
    struct EndHook {
        SearchJob& job;
        ~EndHook() {
            {
                std::lock_guard<std::mutex> guard(job.services_.state.noteLock);
                for (const JobResult& result : job.results_) {
                    job.services_.state.inFlight.erase(result.probe.record);
                }
            }
            job.finished_ = true;
            job.services_.state.JobEnded();
        }
    } endHook{*this};

    std::vector<JobProbe> probes;
    for (const JobResult& result : results_) probes.push_back(result.probe);
    if (services_.keptReports) {
        JudgeKeptReports(probes);
        return;
    }
    try {
        std::vector<SearchQuery> queries;
        {
            std::lock_guard<std::mutex> guard(state.noteLock);
            for (const JobProbe& probe : probes) {
                state.inFlight[probe.record] = probe.record->gene + " " + probe.record->sequence;
                queries.push_back({QueryTitle(*probe.record), probe.record->sequence});
            }
        }
        // The worker's thread id is unique among the jobs alive.
        const std::string number = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
        const SearchOutcome search = services_.search.Run(
            queries, number, NiceIncrement(state.ChildPriority.load()),
            [this, &probes] { services_.recorder.SearchStarted(probes); },
            &state.CancelSearches, [this, &probes](const std::string& notice) {
                services_.recorder.SearchStalled(probes.size(), notice);
            });
        if (search.cancelled) {
            // A stop ended the search: its probes stay unjudged for a later run, and the
            // search counts for nothing.
            for (JobResult& result : results_) result.result = SearchResult::Cancelled;
            return;
        }
        if (!search.gotReport) {
            // No report: the probes stay queued and are searched again.
            CountNoReport();
            state.NoteMissingReport(static_cast<int32_t>(results_.size()), search.childStarted,
                                    search.missingReason);
            return;
        }
        if (services_.database &&
            services_.database->Identity() != services_.databaseIdentity) {
            // Made again while the run searched it: this report may be of either database, and
            // the probes judged so far are of the old one. The run stops rather than mix them.
            state.NoteFatalError(DatabaseChangedText(services_.settings));
            return;
        }
        if (results_.size() == 1) {
            Judge(results_.front(), search.report);
            return;
        }
        // Each probe is judged on its own part of the report, found by its title.
        const std::vector<ReportPart> parts = SplitReport(search.report);
        const auto byTitle = WholePartsByTitle(parts);
        int32_t missing = 0;
        std::string firstMissing;
        for (JobResult& result : results_) {
            const auto part = byTitle.find(QueryTitle(*result.probe.record));
            if (part == byTitle.end()) {
                if (missing++ == 0) firstMissing = QueryTitle(*result.probe.record);
                continue;
            }
            Judge(result, part->second);
        }
        if (missing > 0) {
            // Like a missing report: those probes are searched again.
            CountNoReport();
            state.NoteMissingReport(
                missing, true,
                "its report lacks the part of " + std::to_string(missing) + " of " +
                    std::to_string(results_.size()) + " probes (the first: " + firstMissing +
                    "); " + (parts.empty() ? "it holds no part at all" : "it was cut short"));
        }
    } catch (const Error& e) {
        // An output, the results table or a kept report could not be written: the run stops,
        // and the probes not yet recorded stay queued.
        state.NoteFatalError(e.what());
    } catch (const std::exception&) {
        // A failure inside the job: its probes not yet judged are searched again.
        CountNoReport();
    }
}

}  // namespace pembrask
