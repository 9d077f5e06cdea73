// pembrask-cli rejudge: a run's probes judged again from the reports it kept, without a search.

#include <ostream>

#include "base/Errors.h"
#include "cli/Cli.h"
#include "cli/RunCommand.h"
#include "pipeline/run/ProbeRun.h"

namespace pembrask::cli {

// Rejudge calls this only when --sweep is given, after the settings have loaded, and returns its
// status unchanged; it gets the loaded settings and the folder of --reports, not the rest of the
// options.
int RunSweep(const RunSettings& settings, const std::string& reports, const std::string& sweep,
             std::ostream& out, std::ostream& err);

namespace {

// The help text for rejudge; it is placed in kRejudgeCommand below.
constexpr const char* kHelp =
    "Usage: pembrask-cli rejudge --reports DIR [--results FILE] [--report FILE]\n"
    "                            [--search-missing] [common options]\n"
    "       pembrask-cli rejudge --reports DIR --sweep 'KEY=FROM..TO[:STEP]' [common options]\n"
    "\n"
    "Judges every probe of the probe table again on the report that 'pembrask-cli run\n"
    "--keep-reports DIR' kept for it, with the settings of your store (or of --config and\n"
    "--set), without searching, and writes the output files, the results table and the\n"
    "run's report exactly as a run with those settings would. Each probe's report is found\n"
    "by its table line (DIR/<line>_<gene>.txt), and taken only when DIR/kept-reports.tsv\n"
    "says it is that probe's (its gene and sequence) and whole (all its bytes): a report of\n"
    "another probe (the table's lines have moved) or one cut short counts as no kept report.\n"
    "The settings' blastall and database must still\n"
    "be there, as for a run; nothing is searched. A probe the original run never searched\n"
    "(with \"Find All Possible Probes\" off a gene's probes after its first pass are not) has\n"
    "no report. When the judgement needs such probes, rejudge changes no output file: it\n"
    "names them on standard error and ends with exit status 3. With --search-missing it\n"
    "searches them first (and keeps their reports in DIR), then judges.\n"
    "\n"
    "  --reports DIR      the folder of kept reports\n"
    "  --results FILE     also write the results table (as 'run --results')\n"
    "  --report FILE      where the run's report goes (default: beside the passed-probe file)\n"
    "  --search-missing   search the probes the judgement needs that have no kept report,\n"
    "                     with the settings' blastall and database, before judging\n"
    "  --sweep 'KEY=FROM..TO[:STEP]'\n"
    "                     judge in memory for each value of one integer setting from FROM to\n"
    "                     TO by STEP (default 1), the others as given, and print for each the\n"
    "                     probes passed and the genes passed and failed; no file is written.\n"
    "                     Example: --sweep \"Specificity/3' End Matches=40..80:5\"\n"
    "\n"
    "Exit status: 0 when every probe was judged, 1 on an error, 2 on a wrong command line, 3\n"
    "when probes the judgement needs had no kept report (no output changed), 130 when stopped\n"
    "with Ctrl-C.\n";

// Reads the command line into RunOptions, checks how the options combine, loads the settings, then
// either sweeps or does one full run through ExecuteRun.
int Rejudge(const CommonOptions& options, const std::vector<std::string>& args,
            std::ostream& out, std::ostream& err) {
    RunOptions runOptions;
    std::string reportPath;
    std::string sweep;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that needs a value but comes last falls through to the unexpected-argument
        // error: the args {"--reports"} give kExitUsage.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--reports" && hasValue) {
            // The folder travels in runOptions.judgeFrom to ExecuteRun and on to ProbeRun.
            runOptions.judgeFrom = args[++i];
        } else if (args[i] == "--results" && hasValue) {
            runOptions.results = args[++i];
        } else if (args[i] == "--report" && hasValue && !args[i + 1].empty()) {
            reportPath = args[++i];
        } else if (args[i] == "--sweep" && hasValue) {
            sweep = args[++i];
        } else if (args[i] == "--search-missing") {
            // A flag that takes no value; it sets only runOptions.searchMissing.
            runOptions.searchMissing = true;
        } else {
            PrintError(err, "rejudge: unexpected argument '" + args[i] +
                                "' (see pembrask-cli rejudge --help)");
            return kExitUsage;
        }
    }
    // This is checked after the loop, so --reports may stand anywhere among the arguments.
    if (runOptions.judgeFrom.empty()) {
        PrintError(err, "rejudge: --reports DIR names the folder of kept reports");
        return kExitUsage;
    }
    // --sweep and an output file are refused together, whichever order they came in.
    if (!sweep.empty() && (!runOptions.results.empty() || !reportPath.empty())) {
        PrintError(err, "rejudge: --sweep writes no file; leave out --results and --report");
        return kExitUsage;
    }
    RunSettings settings;
    // The settings load only after the command line has passed its checks, so a wrong command line
    // never reads the store; their source goes into runOptions for the run.
    if (int status = LoadCommandSettings(options, settings, err, &runOptions.settingsSource);
        status != kExitOk) {
        return status;
    }
    // With --sweep, only the settings and the folder are used; ExecuteRun is never reached.
    if (!sweep.empty()) return RunSweep(settings, runOptions.judgeFrom, sweep, out, err);
    return ExecuteRun(settings, runOptions, reportPath, out, err);
}

}  // namespace

// A const object at namespace scope has internal linkage by default; this extern declaration lets
// code outside this file refer to the command.
extern const Command kRejudgeCommand;
// The command's name, its one-line description, its help text and its handler.
const Command kRejudgeCommand = {
    "rejudge", "judge the probes again from the reports a run kept, without searching", kHelp,
    Rejudge};

}  // namespace pembrask::cli
