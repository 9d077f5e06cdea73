// pembrask-cli check: whether a run could start, and what it would make of the table,
// without searching anything or touching an output file.

#include <ostream>

#include "base/Errors.h"
#include "cli/Cli.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"

namespace pembrask::cli {

namespace {

const char* LineEndsText(LineEnds ends) {
    switch (ends) {
        case LineEnds::CrLf:
            return "CR LF line ends";
        case LineEnds::Lf:
            return "LF line ends";
        case LineEnds::Mixed:
            return "mixed line ends (CR LF and LF)";
        case LineEnds::None:
            break;
    }
    return "a single line";
}

void PrintRemarks(std::ostream& out, const char* title, const std::vector<TableRemark>& remarks) {
    out << title << ": " << remarks.size() << "\n";
    for (const TableRemark& remark : remarks) out << "  " << remark.Text() << "\n";
}

int RunCheck(const CommonOptions& options, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
    if (!args.empty()) {
        PrintError(err,
                   "check: unexpected argument '" + args[0] + "' (see pembrask-cli check --help)");
        return kExitUsage;
    }
    RunSettings settings;
    if (int status = LoadCommandSettings(options, settings, err); status != kExitOk) return status;

    PreparedRun run;
    GeneTable table;
    RunObserver quiet;
    const PreparationProblems found = PrepareTable(settings, quiet, run, table);
    if (found.tableRead) {
        const TableSummary& summary = run.Table;
        out << "Probe table: \"" << FullPath(settings.InputFilename) << "\" ("
            << LineEndsText(summary.lineEnds) << ")\n"
            << "Probes: " << summary.probes << " in " << summary.genes << " genes\n"
            << "Duplicates dropped: " << summary.duplicates << "\n"
            << "Lines marked \"***\": " << summary.starred << "\n";
        PrintRemarks(out, "Skipped lines", summary.skipped);
        PrintRemarks(out, "Warnings", summary.warnings);
    }

    // The table's problems read as a run's error message does; the paths' as they are.
    std::vector<std::string> problems;
    for (const std::string& problem : found.table) problems.push_back(DisplayMessage(problem));
    problems.insert(problems.end(), found.paths.begin(), found.paths.end());
    if (problems.empty()) {
        out << "A run can start.\n";
        return kExitOk;
    }
    out << "A run cannot start:\n";
    for (const std::string& problem : problems) out << "  " << problem << "\n";
    return kExitFailure;
}

}  // namespace

extern const Command kCheckCommand;
const Command kCheckCommand = {
    "check",
    "check the table and the paths of a run without searching",
    "Usage: pembrask-cli check [common options]\n"
    "\n"
    "Makes every check a run makes before it touches an output file, and searches nothing:\n"
    "reads the probe table and says how its lines end, how many probes and genes it holds,\n"
    "how many duplicates and \"***\" lines it drops, which lines it skips and why, and which\n"
    "probes hold ambiguity codes; then checks that the output folders can be written, that\n"
    "\"Blast Location\" is a program in a folder that can be written, and that \"Blast\n"
    "Database\" names a database that exists.\n"
    "\n"
    "Exit status: 0 when a run could start, 1 when it could not, 2 on a wrong command line.\n",
    RunCheck,
};

}  // namespace pembrask::cli
