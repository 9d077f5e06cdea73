#pragma once

// The words in which the window and the command line show a run's progress. Both views use
// these, so that a log reads like the window.

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/run/RunObserver.h"

namespace pembrask {

struct RunSettings;
struct TableSummary;

// "Preparing Data" while the table is read, "Number of Input to Blast" during the passes.
std::string PhaseTitle(RunPhase phase);
// "[WAIT]", "[HASHING]", "[TREEING]", "[DONE]"; empty during the passes.
std::string PhaseDetail(RunPhase phase);
// "Loop 3".
std::string LoopLabelText(int32_t loop);
// "[17/120]": probes of the pass still to dispatch, and the pass size.
std::string LoopProgressText(const LoopProgress& progress);
// "4.20 blast/s": two decimals, the locale's decimal point.
std::string RateText(double probesPerSecond);
// "Passed: 3 Failed: 1" (genes).
std::string CountsText(int32_t passedGenes, int32_t failedGenes);
// What a stopped run left, in words that add up with the counts: "5 genes not checked to
// their end" for the genes without a verdict, then ", 2 passed genes with probes left" for
// those that passed while "Find All Possible Probes" still had probes of theirs to check.
std::string UncheckedText(int32_t genesWithoutVerdict, int32_t passedGenesWithProbesLeft);

// What preparation found wrong with a table, for the user: the first `most` skipped lines and
// warnings in table order ("line 7: skipped: fewer than four fields", "line 9: warning: ..."),
// then their count ("3 lines skipped, 1 warning"). Empty when there is nothing to say.
std::vector<std::string> TableRemarks(const TableSummary& table, size_t most);

// What `check` and `run` both print of a table's lines that were not checked: the skipped
// lines, the duplicates dropped and the lines marked "***", each count followed by the lines
// it counts (at most `most` of each, then how many more).
std::vector<std::string> TableCountLines(const TableSummary& table, size_t most);

// Why a run stopped when its database changed under it (DatabaseFiles).
std::string DatabaseChangedText(const RunSettings& settings);

// The rate over `probes` dispatched in `milliseconds`: probes / ((ms + 1) / 1000), the + 1
// keeping the divisor above zero.
double RateOf(int64_t milliseconds, int32_t probes);

}  // namespace pembrask
