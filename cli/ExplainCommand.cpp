// pembrask-cli explain: why a probe passed or failed, from a saved report.

#include <ostream>
#include <sstream>

#include "cli/Cli.h"
#include "pipeline/NodeMark.h"
#include "pipeline/ReportScanner.h"

namespace pembrask::cli {

namespace {

constexpr const char* kHelp =
    "Usage: pembrask-cli explain REPORT --length L [--json] [--config FILE] [--set KEY=VALUE]...\n"
    "\n"
    "Scans the blastall report REPORT exactly as a run does for a probe of L bases, with the\n"
    "settings of your settings store, and shows why the probe passed or failed: for every\n"
    "alignment that was judged, its measurements (hit name, L, query start qs and end qe,\n"
    "mismatch position sum, longest match run, mismatch count, 3' mismatch count), the rule\n"
    "that judged it with its numbers (efficiency rule: a, b, c, d and the tail condition;\n"
    "specificity rule: a, b, c, g, the 3' condition, the span qe - qs with its limit, and u)\n"
    "and whether it was accepted; then the outcome, the status text the result tree shows for\n"
    "the probe, and the hit summary (the first hit's name).\n"
    "\n"
    "  --length L         the probe's length in bases, a positive integer\n"
    "  --json             print one JSON object per line: one per judged alignment, then the\n"
    "                     outcome (passed, verdict, reason, status_text, hit_summary,\n"
    "                     unreadable, unreadable_reason)\n"
    "\n"
    "Exit status: 0 when the report was explained, whatever the outcome; 1 when a file\n"
    "cannot be read; 2 when the command line is wrong.\n";

struct ExplainArgs {
    std::string report;
    int32_t length = 0;
    bool json = false;
};

// Parses the command's own arguments; returns an error message, empty on success.
std::string ParseArgs(const std::vector<std::string>& args, ExplainArgs& parsed) {
    bool haveLength = false;
    bool optionsEnded = false;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            parsed.json = true;
        } else if (arg == "--length" || arg.compare(0, 9, "--length=") == 0) {
            std::string value;
            if (arg == "--length") {
                if (i + 1 >= args.size()) return "--length needs a value";
                value = args[++i];
            } else {
                value = arg.substr(9);
            }
            if (!ParseInt32(value, parsed.length) || parsed.length <= 0) {
                return "--length: '" + value + "' is not a positive integer";
            }
            haveLength = true;
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    if (positional.empty()) return "missing REPORT";
    if (positional.size() > 1) return "more than one REPORT: '" + positional[1] + "'";
    if (!haveLength) return "missing --length L";
    parsed.report = positional[0];
    return "";
}

const char* YesNo(bool value) {
    return value ? "true" : "false";
}

// Which test of the rule decided, in words.
std::string Decision(const JudgedAlignment& judged) {
    const RuleTrace& t = judged.trace;
    if (t.accepted) return "accepted";
    if (!t.b) return "rejected (Score): a = 0 leaves the rule without a score limit";
    if (judged.efficiencyRule) {
        if (t.reason == Reason::Score) return "rejected (Score): c > b";
        return "rejected (Condition): the tail condition d < M3 + L - qe holds";
    }
    switch (t.reason) {
        case Reason::Condition:
            return "rejected (Condition): at least g positions beyond t match";
        case Reason::Score:
            return t.c < *t.b ? "rejected (Score): c < b" : "rejected (Score): span > span limit";
        default:
            return "rejected (Length): u < longest match run or u < span";
    }
}

std::string OptionalNumber(const std::optional<int32_t>& value, const char* none) {
    return value ? std::to_string(*value) : none;
}

void PrintText(std::ostream& out, const ExplainArgs& args, const RunSettings& settings,
               const ScanOutcome& outcome) {
    out << "Report: " << args.report << "\n"
        << "Probe length " << args.length << "; database name "
        << JsonString(DatabaseName(settings.BlastDataLib)) << "; 3' region beyond position "
        << RegionBoundary(args.length, settings.SpecProbePos) << "; strands: efficiency "
        << settings.EffStrand << ", specificity " << settings.SpecStrand << "\n";
    int number = 0;
    for (const JudgedAlignment& judged : outcome.judged) {
        const HitRecord& r = judged.record;
        const RuleTrace& t = judged.trace;
        out << "\nAlignment " << ++number << ", hit " << JsonString(r.hitName) << ", judged by the "
            << (judged.efficiencyRule ? "efficiency" : "specificity") << " rule\n"
            << "  measured: L " << r.probeLength << ", qs " << r.queryStart << ", qe " << r.queryEnd
            << ", mismatch position sum " << r.mismatchPositionSum << ", longest match run "
            << r.longestMatchRun << ", mismatch count " << r.mismatchCount << ", 3' mismatch count "
            << r.threePrimeMismatchCount << "\n"
            << "  numbers:  a " << t.a << ", b " << OptionalNumber(t.b, "undefined") << ", c "
            << t.c;
        if (judged.efficiencyRule) {
            out << ", d " << t.d << ", tail condition " << YesNo(t.tailCondition) << "\n";
        } else {
            out << ", g " << t.g << ", 3' condition " << YesNo(t.threePrimeCondition) << ", span "
                << t.span << ", span limit " << t.spanLimit << ", u " << t.u << "\n";
        }
        out << "  " << Decision(judged) << "\n";
    }
    if (outcome.judged.empty() && outcome.result != ScanResult::Unreadable) {
        out << "\nNo alignment was judged: the report has no hit, no alignment whose strand\n"
               "qualifies, or no complete query line with its match line.\n";
    }
}

void PrintJson(std::ostream& out, const ScanOutcome& outcome) {
    for (const JudgedAlignment& judged : outcome.judged) {
        const HitRecord& r = judged.record;
        const RuleTrace& t = judged.trace;
        out << "{\"hit_name\":" << JsonString(r.hitName) << ",\"probe_length\":" << r.probeLength
            << ",\"query_start\":" << r.queryStart << ",\"query_end\":" << r.queryEnd
            << ",\"mismatch_position_sum\":" << r.mismatchPositionSum
            << ",\"longest_match_run\":" << r.longestMatchRun
            << ",\"mismatch_count\":" << r.mismatchCount
            << ",\"three_prime_mismatch_count\":" << r.threePrimeMismatchCount << ",\"rule\":\""
            << (judged.efficiencyRule ? "efficiency" : "specificity") << "\""
            << ",\"a\":" << t.a << ",\"b\":" << OptionalNumber(t.b, "null") << ",\"c\":" << t.c;
        if (judged.efficiencyRule) {
            out << ",\"d\":" << t.d << ",\"tail_condition\":" << YesNo(t.tailCondition);
        } else {
            out << ",\"g\":" << t.g << ",\"three_prime_condition\":" << YesNo(t.threePrimeCondition)
                << ",\"span\":" << t.span << ",\"span_limit\":" << t.spanLimit << ",\"u\":" << t.u;
        }
        out << ",\"accepted\":" << YesNo(t.accepted) << ",\"reason\":" << static_cast<int>(t.reason)
            << "}\n";
    }
}

int Explain(const CommonOptions& options, const std::vector<std::string>& rawArgs,
            std::ostream& out, std::ostream& err) {
    ExplainArgs args;
    const std::string usageError = ParseArgs(rawArgs, args);
    if (!usageError.empty()) {
        PrintError(err, "explain: " + usageError + " (see 'pembrask-cli explain --help')");
        return kExitUsage;
    }
    RunSettings settings = DefaultSettings();
    if (const int status = LoadCommandSettings(options, settings, err); status != kExitOk) {
        return status;
    }
    std::string report;
    std::string readError;
    if (!ReadWholeFile(args.report, report, readError)) {
        PrintError(err, readError);
        return kExitFailure;
    }

    NodeMark mark;
    const ScanOutcome outcome = ScanReport(report, args.length, settings, mark, /*trace=*/true);
    const bool passed = outcome.result == ScanResult::Passed;
    // What the result tree shows for the probe once judged.
    const Verdict verdict = ShownVerdict(passed ? DisplayState::Passed : DisplayState::Failed,
                                         mark.verdict.load(), /*hasChildren=*/false);
    const Reason reason = mark.reason.load();
    const std::string status = StatusText(verdict, reason);
    const bool unreadable = outcome.result == ScanResult::Unreadable;

    if (args.json) {
        PrintJson(out, outcome);
        out << "{\"passed\":" << YesNo(passed) << ",\"verdict\":" << static_cast<int>(verdict)
            << ",\"reason\":" << static_cast<int>(reason)
            << ",\"status_text\":" << JsonString(status)
            << ",\"hit_summary\":" << JsonString(outcome.hitSummary)
            << ",\"unreadable\":" << YesNo(unreadable)
            << ",\"unreadable_reason\":" << JsonString(outcome.unreadableReason) << "}\n";
        return kExitOk;
    }
    PrintText(out, args, settings, outcome);
    out << "\nOutcome: " << (passed ? "passed" : "failed");
    if (unreadable) {
        out << " (unreadable report: " << outcome.unreadableReason
            << "; a run records the probe as failed)";
    }
    out << "\nStatus: " << status << "\n"
        << "Hit summary: " << JsonString(outcome.hitSummary) << "\n";
    return kExitOk;
}

}  // namespace

extern const Command kExplainCommand;
const Command kExplainCommand = {
    "explain", "show why a probe passes or fails, from a saved blastall report", kHelp, Explain};

}  // namespace pembrask::cli
