// pembrask-cli explain: why a probe passed or failed, from a saved report.

#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <sstream>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "base/Int32.h"
#include "base/JsonString.h"
#include "cli/Cli.h"
#include "pipeline/judging/ExplainText.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/judging/ReportScanner.h"
#include "pipeline/judging/ReportSplitter.h"
#include "pipeline/judging/Verdict.h"
#include "pipeline/run/DatabaseGenes.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/search/BlastSearch.h"
#include "pipeline/table/ProbeTable.h"

namespace pembrask::cli {

namespace {

// The report was explained from what it holds, but it is not whole.
constexpr int kExitNotWhole = 3;

// Shown for --help. The exit statuses it lists are the kExitOk, kExitFailure, kExitUsage and
// kExitNotWhole returns of Explain.
constexpr const char* kHelp =
    "Usage: pembrask-cli explain REPORT [--length L] [--gene NAME] [--detail | --json]\n"
    "                            [common options]\n"
    "       pembrask-cli explain --line N [--detail | --json] [common options]\n"
    "\n"
    "Shows why a probe passed or failed, with the rule settings of your settings store (or of\n"
    "--config and --set). It begins with what decided, in bases, positions and gene names,\n"
    "naming the setting behind the test by its caption in the Parameters dialog, and the\n"
    "value of that setting at which the probe would pass. Then comes one line per alignment\n"
    "the rules judged (its hit, the probe's bases it covers, its strand and mismatches, and\n"
    "whether it was accepted), the status the results table shows, the first hit, and\n"
    "whether the alignment judged as the probe's own target is on its gene (yes, no, cannot\n"
    "tell). A probe that binds the opposite strand of its gene is named so.\n"
    "\n"
    "A report that 'pembrask-cli run --keep-reports DIR' kept is explained with the database\n"
    "that run searched (DIR/run-database.txt names it); otherwise with your settings'.\n"
    "\n"
    "  REPORT             a saved blastall report, such as one that 'pembrask-cli run\n"
    "                     --keep-reports DIR' kept, scanned exactly as a run scans it\n"
    "  --length L         the probe's length in bases; by default the report's \"(L letters)\"\n"
    "  --gene NAME        the probe's gene, to compare with the first hit; --line takes the\n"
    "                     probe's own\n"
    "  --line N           search the probe of line N of the probe table with the configured\n"
    "                     blastall and database, then explain its report\n"
    "  --detail           add the rules' arithmetic: for every judged alignment its\n"
    "                     measurements and the rule's numbers, with what each letter means\n"
    "  --json             print one JSON object per line: one per judged alignment, then the\n"
    "                     outcome (passed, verdict, reason, status_text, hit_summary,\n"
    "                     unreadable, unreadable_reason)\n"
    "\n"
    "A REPORT that is not whole (cut short: it ends before the database footer, or a kept\n"
    "report lacks bytes its folder's kept-reports.tsv gives it) is explained from the\n"
    "alignments it holds, with a warning, and the exit status is 3.\n"
    "\n"
    "Exit status: 0 when the probe was explained, whatever the outcome; 1 when a file\n"
    "cannot be read or the search gave no report; 2 when the command line is wrong; 3 when\n"
    "the REPORT is not whole.\n";

// Filled by ParseArgs. For --line, SearchLine then overwrites report with a description of the
// table line and sets length, gene and sequence from the probe.
struct ExplainArgs {
    std::string report;
    int32_t length = 0;  // 0: from the report
    int32_t line = 0;    // 0: a saved report
    std::string gene;    // the probe's gene; empty: cannot tell the first hit's
    std::string sequence;  // the probe's, when searched from its table line
    bool json = false;
    bool detail = false;
};

// Takes the value of "--name VALUE" or "--name=VALUE" as a positive integer.
std::string TakeNumber(const std::vector<std::string>& args, size_t& i, const std::string& name,
                       int32_t& value) {
    std::string text;
    if (args[i] == name) {
        if (i + 1 >= args.size()) return name + " needs a value";
        text = args[++i];
    } else {
        // The caller has checked that the argument starts with name plus "=": "--length=50" gives
        // "50".
        text = args[i].substr(name.size() + 1);
    }
    // Zero and negatives are refused along with text ParseInt32 rejects, so 0 keeps meaning "not
    // given" in ExplainArgs.
    if (!ParseInt32(text, value) || value <= 0) {
        return name + ": '" + text + "' is not a positive integer";
    }
    return "";
}

// Parses the command's own arguments; returns an error message, empty on success.
std::string ParseArgs(const std::vector<std::string>& args, ExplainArgs& parsed) {
    bool optionsEnded = false;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string error;
        // Empty arguments, "-" alone, anything not starting with '-', and everything after "--"
        // are positional.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            parsed.json = true;
        } else if (arg == "--detail") {
            parsed.detail = true;
        } else if (arg == "--length" || arg.compare(0, 9, "--length=") == 0) {
            error = TakeNumber(args, i, "--length", parsed.length);
        } else if (arg == "--gene" || arg.compare(0, 7, "--gene=") == 0) {
            if (arg == "--gene") {
                // The next argument is taken as it stands, even if it starts with '-'.
                if (i + 1 >= args.size()) return "--gene needs a value";
                parsed.gene = args[++i];
            } else {
                // Skips the seven characters of "--gene=". An empty value leaves the gene unknown.
                parsed.gene = arg.substr(7);
            }
        } else if (arg == "--line" || arg.compare(0, 7, "--line=") == 0) {
            error = TakeNumber(args, i, "--line", parsed.line);
        } else {
            return "unknown option '" + arg + "'";
        }
        // The first bad option ends parsing with its message.
        if (!error.empty()) return error;
    }
    // Combination checks run only after every argument is read, so the order of options does not
    // matter.
    if (parsed.json && parsed.detail) return "--detail and --json exclude each other";
    // With --line the length and gene come from the table's probe, so REPORT, --length and --gene
    // are refused rather than silently overridden.
    if (parsed.line > 0) {
        if (!positional.empty()) return "either REPORT or --line N, not both";
        if (parsed.length > 0) return "--length goes with a REPORT; --line takes the probe's own";
        if (!parsed.gene.empty()) return "--gene goes with a REPORT; --line takes the probe's own";
        return "";
    }
    if (positional.empty()) return "missing REPORT or --line N";
    if (positional.size() > 1) return "more than one REPORT: '" + positional[1] + "'";
    parsed.report = positional[0];
    return "";
}

// The query length a report names: "(50 letters)" on the line after "Query=".
int32_t LengthInReport(const std::string& report) {
    // Finds " letters)" after "Query=", then the last '(' before it. That '(' must still lie after
    // "Query=", or the number belongs to another part.
    const size_t query = report.find("Query=");
    if (query == std::string::npos) return 0;
    const size_t letters = report.find(" letters)", query);
    const size_t open = report.rfind('(', letters);
    if (letters == std::string::npos || open == std::string::npos || open < query) return 0;
    std::string digits;
    for (size_t i = open + 1; i < letters; ++i) {
        // Commas are dropped, so "(1,234 letters)" gives 1234.
        if (report[i] != ',') digits += report[i];
    }
    int32_t length = 0;
    // A number that does not parse, or is not positive, gives 0, which Explain treats as no length
    // in the report.
    return ParseInt32(digits, length) && length > 0 ? length : 0;
}

// Searches the probe of one table line as a run would, with a search of its own.
int SearchLine(const RunSettings& settings, ExplainArgs& args, std::string& report,
               std::ostream& err) {
    PreparedRun run;
    RunObserver quiet;
    try {
        // Reads the configured probe table as a run would. A failure is reported with its display
        // message and status 1.
        ReadProbeTable(settings, quiet, run);
    } catch (const Error& e) {
        PrintError(err, DisplayMessage(e.what()));
        return kExitFailure;
    }
    const std::string table = "\"" + FullPath(settings.InputFilename) + "\"";
    const ProbeRecord* found = nullptr;
    for (const ProbeRecord& record : run.Records) {
        // No break: if several records share the line number, the last one found is used.
        if (record.line == args.line) found = &record;
    }
    if (!found) {
        PrintError(
            err, "explain: line " + std::to_string(args.line) + " of " + table + " holds no probe");
        return kExitFailure;
    }
    // A skipped probe has no sequence to search, so its skip reason is shown instead.
    if (found->outcome == ProbeOutcome::Skipped) {
        PrintError(err, "explain: line " + std::to_string(args.line) + " of " + table +
                            " is skipped: " + found->skipReason);
        return kExitFailure;
    }
    // One query with an empty id and the probe's sequence. The second argument joins "explain"
    // with the process id, e.g. "explain4242".
    const SearchOutcome search = BlastSearch(settings).Run(
        {{"", found->sequence}}, "explain" + std::to_string(::getpid()), 0);
    if (!search.gotReport) {
        PrintError(err, "explain: no report from \"" + FullPath(settings.BlastLocation) +
                            "\": " + search.missingReason);
        return kExitFailure;
    }
    report = search.report;
    // The length comes from the sequence itself, so the report's "(L letters)" is not consulted
    // for --line.
    args.length = static_cast<int32_t>(found->sequence.size());
    args.gene = found->gene;
    args.sequence = found->sequence;
    // report becomes a readable description, not a path. Explain looks for a kept database file
    // only when line is 0, so this text is never opened.
    args.report = "line " + std::to_string(args.line) + " of " + table + ", probe " +
                  JsonString(found->id) + " of gene " + JsonString(found->gene) + ", searched now";
    return kExitOk;
}

int Explain(const CommonOptions& options, const std::vector<std::string>& rawArgs,
            std::ostream& out, std::ostream& err) {
    ExplainArgs args;
    // A usage error returns 2 before any settings are loaded.
    const std::string usageError = ParseArgs(rawArgs, args);
    if (!usageError.empty()) {
        PrintError(err, "explain: " + usageError + " (see 'pembrask-cli explain --help')");
        return kExitUsage;
    }
    RunSettings settings = DefaultSettings();
    // Settings from --config, --set or the store. Any failure status is passed on unchanged.
    if (const int status = LoadCommandSettings(options, settings, err); status != kExitOk) {
        return status;
    }
    std::string report;
    bool partial = false;  // a report that is not whole: explained, with a non-zero status
    if (args.line > 0) {
        if (const int status = SearchLine(settings, args, report, err); status != kExitOk) {
            return status;
        }
    } else {
        std::string readError;
        if (!ReadWholeFile(args.report, report, readError)) {
            PrintError(err, readError);
            return kExitFailure;
        }

        // A --length given on the command line wins over the report's own.
        if (args.length == 0) args.length = LengthInReport(report);
        if (args.length == 0) {
            PrintError(err,
                       "explain: the report names no query length \"(L letters)\"; give "
                       "--length L");
            // A report without a length, and no --length given, counts as a command-line error
            // (2), not a read failure.
            return kExitUsage;
        }
        // A run never judges such a report; explained, it must not pass for a whole one. A
        // kept report is whole at the size its folder's note gives (a part of a report of
        // several probes need not reach the footer); any other at the database footer.
        bool noted = false;
        // WholeProblem sets noted when the folder's kept-reports note lists this report. Then only
        // that size check decides.
        std::string notWhole = KeptReports::WholeProblem(args.report, report.size(), noted);
        // A report without a note is whole only when IsWholeReport accepts it; an empty one gets
        // its own reason.
        if (!noted && !IsWholeReport(report)) {
            notWhole = report.empty() ? "it is empty" : "it ends before the database footer";
        }
        if (!notWhole.empty()) {
            PrintError(err, "explain: warning: \"" + args.report + "\" is not a whole report (" +
                                notWhole +
                                "); a run would search its probe again, and what follows judges "
                                "only the alignments it holds");
            // Not a failure: the explanation is still printed, and the exit status becomes 3.
            partial = true;
        }
    }

    // A kept report is judged with the database its run searched, which names its hits.
    std::string database = SearchedDatabasePath(settings);
    std::string whose = "your settings'";
    if (args.line == 0) {
        const std::string folder = std::filesystem::path(args.report).parent_path().string();
        std::string named;
        // Looks for the note in the report's folder, or "." for a bare file name. It is accepted
        // only when non-empty and its one newline is the last character: "db/N315\n" gives
        // "db/N315". Any other text falls back to the settings' database.
        if (ReadFileBytes((folder.empty() ? "." : folder) + "/" + kKeptDatabaseFile, named) &&
            !named.empty() && named.find('\n') == named.size() - 1) {
            named.pop_back();
            database = named;
            // Sets the settings too, so JudgeProbe judges with the database the run searched, not
            // only the gene index.
            settings.BlastDataLib = named;
            whose = "the run's";
        }
    }
    std::string unreadable;
    // When the database titles cannot be read, unreadable is set; the database text below then
    // says no gene is known.
    const GeneIndex genes = GeneIndexOfDatabaseAt(database, unreadable);
    // A saved report gives only the probe's length: masking is told from a sequence.
    const ScanOutcome outcome =
        JudgeProbe(report, {args.gene, args.length, args.sequence}, settings, genes, true);
    // Decided before output, so the JSON and text paths return the same status.
    const int status = partial ? kExitNotWhole : kExitOk;
    ExplainedProbe probe;
    probe.report = report;
    probe.reportName = args.report;
    probe.database = database + " (" + whose +
                     (unreadable.empty() ? "" : "; its titles cannot be read, so no gene is known") +
                     ")";
    probe.gene = args.gene;
    probe.length = args.length;
    probe.ownGeneTold = genes.Names(args.gene);
    if (args.json) {
        WriteExplanationJson(out, probe, settings, outcome);
        return status;
    }
    WriteExplanation(out, probe, settings, outcome, 78, args.detail);
    return status;
}

}  // namespace

// A namespace-scope const has internal linkage by default. This extern declaration gives
// kExplainCommand external linkage, so code elsewhere can refer to it.
extern const Command kExplainCommand;
const Command kExplainCommand = {
    "explain", "show why a probe passes or fails, from a saved report or a table line", kHelp,
    Explain};

}  // namespace pembrask::cli
