/*
 * Turns what a run reports (phases, loop progress, rates, gene counts and the table's findings)
 * into the texts the user reads. Each function stands alone and keeps no state. The numeric texts
 * are formatted with snprintf into a 64-byte buffer, which is ample for the integers and rates
 * they hold.
 */
#include "pipeline/run/RunTexts.h"

#include <algorithm>
#include <cstdio>

#include "base/Errors.h"
#include "pipeline/table/ProbeTable.h"
#include "settings/RunSettings.h"

namespace pembrask {

// Only the Searching phase has a title of its own; every preparation phase shares one.
std::string PhaseTitle(RunPhase phase) {
    return phase == RunPhase::Searching ? "Number of Input to Blast" : "Preparing Data";
}

// Searching has no bracketed detail: it breaks out of the switch and gets the empty string, as any
// value outside the enum would.
std::string PhaseDetail(RunPhase phase) {
    switch (phase) {
        case RunPhase::Reading:
            return "[WAIT]";
        case RunPhase::Grouping:
            return "[HASHING]";
        case RunPhase::Presenting:
            return "[TREEING]";
        case RunPhase::Prepared:
            return "[DONE]";
        case RunPhase::Searching:
            break;
    }
    return "";
}

std::string LoopLabelText(int32_t loop) {
    return "Loop " + std::to_string(loop);
}

// The first number is the count of probes still to be handed to searches, not those done so far:
// probes 1200 and searched 1030 give "[170/1200]".
std::string LoopProgressText(const LoopProgress& progress) {
    char text[64];
    std::snprintf(text, sizeof text, "[%d/%d]", progress.probes - progress.searched,
                  progress.probes);
    return text;
}

std::string RateText(double probesPerSecond) {
    char text[64];
    // %f follows the locale's decimal point, which the user expects.
    std::snprintf(text, sizeof text, "%.2f blast/s", probesPerSecond);
    return text;
}

std::string CountsText(int32_t passedGenes, int32_t failedGenes) {
    char text[64];
    std::snprintf(text, sizeof text, "Passed: %d Failed: %d", passedGenes, failedGenes);
    return text;
}

// The first clause is always there, even for zero genes ("0 genes not checked to their end"). The
// second is added only when at least one passed gene has probes left.
std::string UncheckedText(int32_t genesWithoutVerdict, int32_t passedGenesWithProbesLeft) {
    std::string text = genesWithoutVerdict == 1
                           ? std::string("1 gene not checked to its end")
                           : std::to_string(genesWithoutVerdict) + " genes not checked to their end";
    if (passedGenesWithProbesLeft == 1) {
        text += ", 1 passed gene with probes left";
    } else if (passedGenesWithProbesLeft > 1) {
        text += ", " + std::to_string(passedGenesWithProbesLeft) + " passed genes with probes left";
    }
    return text;
}

// Skipped lines and warnings are merged and ordered by line number, and stable_sort keeps a
// skipped remark before a warning on the same line. At most `most` remarks are kept, followed by a
// total that counts all of both kinds. When there are none, nothing is returned, not even the
// total.
std::vector<std::string> TableRemarks(const TableSummary& table, size_t most) {
    std::vector<std::pair<int32_t, std::string>> all;
    for (const TableRemark& r : table.skipped) {
        all.emplace_back(r.line, "line " + std::to_string(r.line) + ": skipped: " + r.text);
    }
    for (const TableRemark& r : table.warnings) {
        all.emplace_back(r.line, "line " + std::to_string(r.line) + ": warning: " + r.text);
    }
    if (all.empty()) return {};
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> remarks;
    for (size_t i = 0; i < all.size() && i < most; ++i) remarks.push_back(all[i].second);
    auto plural = [](size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    remarks.push_back(plural(table.skipped.size(), "line skipped", "lines skipped") + ", " +
                      plural(table.warnings.size(), "warning", "warnings"));
    return remarks;
}

// Unlike TableRemarks, each list gets its title and count even when it is empty, and whatever lies
// beyond `most` is counted rather than shown.
std::vector<std::string> TableCountLines(const TableSummary& table, size_t most) {
    std::vector<std::string> lines;
    auto list = [&](const char* title, const std::vector<TableRemark>& remarks) {
        lines.push_back(std::string(title) + ": " + std::to_string(remarks.size()));
        for (size_t i = 0; i < remarks.size() && i < most; ++i) {
            lines.push_back("  " + remarks[i].Text());
        }
        if (remarks.size() > most) {
            lines.push_back("  ... and " + std::to_string(remarks.size() - most) +
                            " more (pembrask-cli check names them all)");
        }
    };
    list("Skipped lines", table.skipped);
    list("Duplicates dropped", table.dropped);
    lines.push_back("Lines marked \"***\": " + std::to_string(table.starred));
    return lines;
}

// The added millisecond keeps a zero interval from dividing by zero: 10 probes in 0 ms give 10000
// per second, and in 999 ms give 10.
double RateOf(int64_t milliseconds, int32_t probes) {
    return probes / (static_cast<double>(milliseconds + 1) / 1000.0);
}

std::string DatabaseChangedText(const RunSettings& settings) {
    return "The database \"" + FullPath(settings.BlastDataLib) +
           "\" changed while the run searched it (it was made again, or its files were "
           "replaced), so the run stopped: the probes it judged were judged against the database "
           "as it was. Run again without --resume to check every probe against the database as "
           "it is now";
}

}  // namespace pembrask
