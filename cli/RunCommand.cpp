// pembrask-cli run: preparation and the whole run without a window.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

#include "cli/Cli.h"
#include "cli/ConsoleProgress.h"
#include "process/ChildProcess.h"
#include "pipeline/Errors.h"
#include "pipeline/MemoryTree.h"
#include "pipeline/ProbeRun.h"

namespace pembrask::cli {

namespace {

std::string Clean(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

const char* OutcomeWord(ProbeOutcome outcome) {
    switch (outcome) {
        case ProbeOutcome::Passed:
            return "Passed";
        case ProbeOutcome::Failed:
            return "Failed";
        case ProbeOutcome::NotTested:
            break;
    }
    return "Not tested";
}

// One row per probe, genes in the order of the tree, probes in input order.
void WriteResults(const std::string& path, const std::vector<ProbeRecord>& records) {
    std::vector<const ProbeRecord*> rows;
    for (const ProbeRecord& record : records) rows.push_back(&record);
    std::stable_sort(rows.begin(), rows.end(), [](const ProbeRecord* a, const ProbeRecord* b) {
        return WordSortLess(a->gene, b->gene);
    });
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw CannotCreateFile(path, errno);
    out << "Gene\tSequence\tOutcome\tStatus\tFirst Hit\tLoop\n";
    for (const ProbeRecord* record : rows) {
        std::string status = record->Status();
        if (!record->unreadable.empty()) status = "Unreadable report: " + record->unreadable;
        const bool judged = record->outcome != ProbeOutcome::NotTested;
        out << Clean(record->gene) << '\t' << Clean(record->sequence) << '\t'
            << OutcomeWord(record->outcome) << '\t' << Clean(status) << '\t'
            << Clean(record->hitSummary) << '\t' << (judged ? std::to_string(record->loop) : "")
            << '\n';
    }
    out.close();
    if (!out) throw Error("Cannot write to \"" + FullPath(path) + "\". " + SystemErrorText(errno));
}

// Ctrl-C during a run: the first acts as "Stop", the second ends the program at once. Signals
// are taken by a thread of their own, so that the reaction can use ordinary code.
class InterruptWatcher {
public:
    InterruptWatcher(ProbeRun& run, std::ostream& err) : run_(run), err_(err) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGUSR2);
        // Blocked here before any job thread exists, so every thread of the run inherits it.
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
        thread_ = std::thread([this, set] { Watch(set); });
    }

    ~InterruptWatcher() {
        pthread_kill(thread_.native_handle(), SIGUSR2);
        thread_.join();
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }

    bool Interrupted() const { return interrupts_ > 0; }

private:
    void Watch(sigset_t set) {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0 || signal == SIGUSR2) return;
            if (++interrupts_ == 1) {
                err_ << "\npembrask-cli: stopping; the searches running now finish and write "
                        "their lines (Ctrl-C again to end at once)\n"
                     << std::flush;
                run_.Stop();
                continue;
            }
            std::string lost;
            for (const std::string& probe : run_.ProbesInFlight()) lost += "\n  " + probe;
            err_ << "\npembrask-cli: ended at once; the outcome of these probes was not written:"
                 << (lost.empty() ? std::string("\n  (none)") : lost) << '\n'
                 << std::flush;
            KillRunningChildren();
            ::_exit(130);
        }
    }

    ProbeRun& run_;
    std::ostream& err_;
    sigset_t saved_;
    std::thread thread_;
    std::atomic<int> interrupts_{0};
};

int RunRun(const CommonOptions& options, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
    std::string resultsPath;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--results" && i + 1 < args.size()) {
            resultsPath = args[++i];
        } else {
            PrintError(err,
                       "run: unexpected argument '" + args[i] + "' (see pembrask-cli run --help)");
            return kExitUsage;
        }
    }
    RunSettings settings;
    if (int status = LoadCommandSettings(options, settings, err); status != kExitOk) return status;

    MemoryTree tree;
    ConsoleProgress progress(err, ::isatty(STDERR_FILENO) == 1);
    ProbeRun run(settings, tree, progress);

    RunEnd end;
    bool interrupted = false;
    {
        InterruptWatcher watcher(run, err);
        end = run.Run();
        interrupted = watcher.Interrupted();
    }
    progress.Finish();

    std::string error = end.kind == RunEndKind::Failed ? DisplayMessage(end.error) : "";
    if (!resultsPath.empty() && end.prepared) {
        try {
            WriteResults(resultsPath, run.Records());
        } catch (const Error& e) {
            if (error.empty()) error = DisplayMessage(e.what());
        }
    }
    if (!error.empty()) {
        PrintError(err, error);
        return kExitFailure;
    }
    out << "Passed: " << run.PassedGenes() << " Failed: " << run.FailedGenes() << " ("
        << run.PassesDone() << (run.PassesDone() == 1 ? " loop)\n" : " loops)\n");
    out << "Accepted probes: " << settings.OutputFilename << '\n';
    if (!settings.Summary) out << "Failed genes: " << settings.FailedFilename << '\n';
    if (interrupted) {
        PrintError(err, "stopped before the end: " + std::to_string(run.QueuedGenes()) +
                            " genes were not checked to the end");
        return 130;
    }
    return kExitOk;
}

}  // namespace

extern const Command kRunCommand;
const Command kRunCommand = {
    "run",
    "check every probe of the probe table against the database",
    "Usage: pembrask-cli run [--results FILE] [common options]\n"
    "\n"
    "Reads the probe table, searches every probe with blastall (at most three at once),\n"
    "judges it and writes the accepted probes and the failed genes to the output files of\n"
    "the settings, exactly as the window's \"Run\" does. Progress goes to standard error.\n"
    "Ctrl-C stops: the searches running finish and write their lines; a second Ctrl-C\n"
    "ends at once and names the probes whose outcome was not written.\n"
    "\n"
    "  --results FILE   also write a tab-separated table, one row per probe: Gene,\n"
    "                   Sequence, Outcome (Passed, Failed, Not tested), Status (as the\n"
    "                   window's status bar shows it), First Hit, Loop\n"
    "\n"
    "Exit status: 0 when the run completed, 1 on an error of the preparation or the run,\n"
    "2 on a wrong command line, 130 when stopped with Ctrl-C.\n",
    RunRun,
};

}  // namespace pembrask::cli
