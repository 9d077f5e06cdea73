// pembrask-cli run: preparation and the whole run without a window.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

#include "base/Errors.h"
#include "cli/Cli.h"
#include "cli/ConsoleProgress.h"
#include "cli/RunCommand.h"
#include "pipeline/run/ProbeRun.h"
#include "pipeline/run/RunJournal.h"
#include "process/ChildProcess.h"
#include "process/Signals.h"
#include "report/RunFigures.h"
#include "report/RunReport.h"

namespace pembrask::cli {

namespace {

// The end of a run in numbers: probes by the status text they were left with, in order of
// first appearance in the table, and the lines that were skipped.
void PrintSummary(std::ostream& out, const ProbeRun& run) {
    std::vector<std::pair<std::string, int>> byStatus;
    for (const ProbeRecord& record : run.Records()) {
        if (record.outcome == ProbeOutcome::Skipped) continue;
        const std::string status = report::StatusGroup(record);
        auto it = std::find_if(byStatus.begin(), byStatus.end(),
                               [&](const auto& entry) { return entry.first == status; });
        if (it == byStatus.end()) {
            byStatus.emplace_back(status, 1);
        } else {
            ++it->second;
        }
    }
    out << "Probes by status:\n";
    for (const auto& [status, count] : byStatus) out << "  " << count << "\t" << status << "\n";
    constexpr size_t kLinesNamed = 20;
    for (const std::string& line : TableCountLines(run.Prepared().Table, kLinesNamed)) {
        out << line << "\n";
    }
    // Of the probes judged: how many were judged on another gene as their own target, and for
    // how many that cannot be told (nothing judged, or a gene no title of the database names).
    const report::RunFigures figures = report::FiguresOf(run.Records());
    out << "Own target on another gene: " << figures.ownTargetOtherGene << " probes";
    if (figures.ownTargetUntold > 0) out << " (cannot tell for " << figures.ownTargetUntold << ")";
    out << "\n";
    if (figures.antisense > 0) {
        out << "Binding the opposite strand of their gene (antisense?): " << figures.antisense
            << " probes\n";
    }
    if (const std::string hint = report::ShortAlignmentHint(figures); !hint.empty()) {
        out << hint << "\n";
    }
}

// Ctrl-C during a run: the first acts as "Stop", the second ends the program at once.
// SIGTERM and SIGHUP (a kill, a shutdown, a closed terminal) stop the run as well, and end
// its searches at once also in passes: nobody may be there to wait for them. The run then
// ends as a stopped run does, its outputs, journal and report whole, and --resume continues
// it.
class InterruptWatcher {
public:
    InterruptWatcher(ProbeRun& run, std::ostream& err)
        : run_(run), err_(err), watcher_([this](int signal) { OnSignal(signal); }) {}

    bool Interrupted() const { return interrupts_ > 0; }
    // The exit status of a run that a signal stopped: 128 and the first signal's number.
    int ExitStatus() const { return 128 + first_; }

private:
    void OnSignal(int signal) {
        if (++interrupts_ == 1) {
            first_ = signal;
            if (signal != SIGINT) {
                err_ << "\npembrask-cli: " << SignalWatcher::Name(signal)
                     << ": stopping; the searches running now end, and their probes wait for "
                        "--resume\n"
                     << std::flush;
                run_.Stop(RunningSearches::End);
                return;
            }
            err_ << (SearchesOnStop(run_.Settings()) == RunningSearches::End
                         ? "\npembrask-cli: stopping; the searches running now end, and "
                           "their probes wait for --resume (Ctrl-C again to end at once)\n"
                         : "\npembrask-cli: stopping; the searches running now finish and "
                           "write their lines (Ctrl-C again to end at once)\n")
                 << std::flush;
            run_.Stop(SearchesOnStop(run_.Settings()));
            return;
        }
        std::string lost;
        for (const std::string& probe : run_.ProbesInFlight()) lost += "\n  " + probe;
        err_ << "\npembrask-cli: ended at once; the outcome of these probes was not written:"
             << (lost.empty() ? std::string("\n  (none)") : lost) << '\n'
             << std::flush;
        // Jobs on a cluster would outlive their srun: they are cancelled by the run's tag.
        run_.CancelSearches();
        KillRunningChildren();
        // A job whose srun was starting as the list was taken is caught the second time.
        run_.CancelSearches();
        ::_exit(ExitStatus());
    }

    ProbeRun& run_;
    std::ostream& err_;
    std::atomic<int> interrupts_{0};
    std::atomic<int> first_{SIGINT};
    SignalWatcher watcher_;  // last: its thread ends before the members it uses go
};

int RunRun(const CommonOptions& options, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
    RunOptions runOptions;
    std::string reportPath;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--results" && i + 1 < args.size()) {
            runOptions.results = args[++i];
        } else if (args[i] == "--report" && i + 1 < args.size() && !args[i + 1].empty()) {
            reportPath = args[++i];
        } else if (args[i] == "--keep-reports" && i + 1 < args.size()) {
            runOptions.keepReports = args[++i];
        } else if (args[i] == "--resume") {
            runOptions.resume = true;
        } else {
            PrintError(err,
                       "run: unexpected argument '" + args[i] + "' (see pembrask-cli run --help)");
            return kExitUsage;
        }
    }
    if (runOptions.resume && runOptions.results.empty()) {
        PrintError(err, "run: --resume continues the run whose results table --results names");
        return kExitUsage;
    }
    RunSettings settings;
    if (int status = LoadCommandSettings(options, settings, err, &runOptions.settingsSource);
        status != kExitOk) {
        return status;
    }
    // A run stopped or killed before its first verdict left no results table (or an empty
    // one, cut at its first line): it judged nothing, so continuing it is running it.
    struct stat journal {};
    if (runOptions.resume &&
        (::stat(runOptions.results.c_str(), &journal) != 0 ? errno == ENOENT
                                                            : S_ISREG(journal.st_mode) &&
                                                                  journal.st_size == 0)) {
        err << "pembrask-cli: the run of " << runOptions.results
            << " judged no probe before it ended: it starts from the beginning\n";
        runOptions.resume = false;
    }
    if (runOptions.resume) {
        try {
            // A run killed after its end was written is taken up like any other: nothing is
            // searched, and its counts are given as the run would have given them.
            if (ReadJournal(runOptions.results).complete) {
                err << "The run of " << runOptions.results
                    << " is complete: nothing is left to search.\n";
            }
        } catch (const Error& e) {
            PrintError(err, DisplayMessage(e.what()));
            return kExitFailure;
        }
    }
    if (!runOptions.keepReports.empty()) {
        std::error_code failed;
        std::filesystem::create_directories(runOptions.keepReports, failed);
        if (failed) {
            PrintError(err, "run: the folder for kept reports \"" +
                                FullPath(runOptions.keepReports) +
                                "\" cannot be made: " + failed.message());
            return kExitFailure;
        }
    }

    return ExecuteRun(settings, runOptions, reportPath, out, err);
}

}  // namespace

int ExecuteRun(const RunSettings& settings, const RunOptions& runOptions, std::string reportPath,
               std::ostream& out, std::ostream& err) {
    ConsoleProgress progress(err, ::isatty(STDERR_FILENO) == 1);
    if (reportPath.empty()) reportPath = report::ReportBeside(settings.OutputFilename);
    RunOptions options = runOptions;
    options.report = reportPath;  // checked with the other outputs before the first search
    ProbeRun run(settings, progress, options);

    RunEnd end;
    bool interrupted = false;
    int interruptStatus = 130;
    {
        InterruptWatcher watcher(run, err);
        end = run.Run();
        interrupted = watcher.Interrupted();
        interruptStatus = watcher.ExitStatus();
    }
    progress.Finish();

    // Every run that wrote to its outputs leaves its report, a stopped or failed one too; one
    // that judged nothing leaves the last run's outputs, and its report, as they were.
    bool reported = false;
    bool reportFailed = false;
    if (end.prepared && run.OutputsWritten()) {
        try {
            report::WriteReport(run, end, reportPath);
            reported = true;
        } catch (const Error& e) {
            PrintError(err, DisplayMessage(e.what()));
            reportFailed = true;
        }
    }

    if (end.kind == RunEndKind::Failed) {
        PrintError(err, DisplayMessage(end.error));
        const auto withoutReport = run.ProbesWithoutKeptReport();
        for (const auto& [record, why] : withoutReport) {
            err << "  line " << record->line << ", probe " << record->id << " of gene "
                << record->gene << ": " << why << '\n';
        }
        if (reported) err << "Report: " << reportPath << '\n';
        return withoutReport.empty() ? kExitFailure : kExitIncomplete;
    }
    // The window's status bar counts genes without saying so; a line of text read alone must.
    out << "Genes: " << run.PassedGenes() << " passed, " << run.FailedGenes() << " failed ("
        << run.LoopsDone() << (run.LoopsDone() == 1 ? " loop)\n" : " loops)\n");
    PrintSummary(out, run);
    if (!run.OutputsWritten()) {
        out << "Nothing was judged: the output files are as the last run left them\n";
    } else {
        out << "Accepted probes: " << settings.OutputFilename << '\n';
        if (!settings.Summary) out << "Failed genes: " << settings.FailedFilename << '\n';
        if (!runOptions.results.empty()) out << "Results table: " << runOptions.results << '\n';
    }
    if (reported) out << "Report: " << reportPath << '\n';
    if (interrupted) {
        const int32_t passedLeft = run.QueuedPassedGenes();
        PrintError(err, "stopped before the end: " +
                            UncheckedText(run.QueuedGenes() - passedLeft, passedLeft));
        return interruptStatus;
    }
    return reportFailed ? kExitFailure : kExitOk;
}

extern const Command kRunCommand;
const Command kRunCommand = {
    "run",
    "check every probe of the probe table against the database",
    "Usage: pembrask-cli run [--results FILE [--resume]] [--report FILE] [--keep-reports DIR]\n"
    "                        [common options]\n"
    "\n"
    "Reads the probe table, searches every probe with blastall (\"Concurrent Searches\" at\n"
    "once, up to \"Probes per Search\" in each), judges it and writes the accepted probes and\n"
    "the failed genes to the output files of the settings, exactly as the window's\n"
    "\"Run\" does. Lines of the table without a usable probe are named on standard error\n"
    "with the reason; progress goes there too. At the end it prints the genes passed and\n"
    "failed and the probes by status. Ctrl-C stops: the searches running end at once, and their\n"
    "probes wait for --resume (with \"Probes per Search\" 1 they finish and write their\n"
    "lines); a second Ctrl-C ends at once and names the probes whose outcome was not written.\n"
    "\n"
    "  --results FILE       also write a tab-separated table, one row per table line, in\n"
    "                       table order: Line, Probe (field 1), Gene, Sequence, Outcome\n"
    "                       (Passed, Failed, Not tested, Skipped), Status (as the window's\n"
    "                       status bar shows it, or why the line was skipped), First Hit,\n"
    "                       Loop. It is written as the run goes.\n"
    "  --resume             continue the run that the results table of --results is from,\n"
    "                       after a Stop, a Ctrl-C, a kill or a crash: only with the table and\n"
    "                       settings it was made with. What it judged stands; the output files\n"
    "                       are added to, and no line ends up in them twice.\n"
    "  --report FILE        where the run's report goes: one HTML page with the settings,\n"
    "                       the counts, charts of the outcomes by status and of where the\n"
    "                       rejecting alignments lie, the genes without a passed probe and a\n"
    "                       table of every probe that sorts and filters; it needs no network\n"
    "                       to open. Written at the end of every run that got past its\n"
    "                       preparation. Default: beside the passed-probe file, named as it\n"
    "                       is with .report.html (Outputs/OutputPassed.report.html).\n"
    "  --keep-reports DIR   keep every probe's report as DIR/<line>_<gene>.txt, for\n"
    "                       'pembrask-cli explain' and 'rejudge'; a gene name of more\n"
    "                       than 100 bytes is cut there and followed by 8 hex digits of\n"
    "                       its hash\n"
    "\n"
    "Exit status: 0 when the run completed, 1 on an error of the preparation or the run or\n"
    "when the report could not be written, 2 on a wrong command line, 130 when stopped\n"
    "with Ctrl-C (129 by SIGHUP, 143 by SIGTERM).\n",
    RunRun,
};

}  // namespace pembrask::cli
