#pragma once

// Why a probe passed or failed, in words: what `pembrask-cli explain` prints of a scanned
// report, and what the window's pane shows for a probe. Both take the text from here, so
// they cannot tell two stories about one report.
//
// The text starts with what decided, in bases, positions and gene names, with the setting
// behind the test by its caption in the parameters dialog; then one line per judged
// alignment; then the status and the first hit. The rule's arithmetic (its letters and
// numbers) is the detail, asked for separately.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "pipeline/judging/ReportScanner.h"
#include "settings/RunSettings.h"

namespace pembrask {

// What the explanation is of.
struct ExplainedProbe {
    std::string_view report;  // the report's text
    std::string reportName;   // where it comes from, for the user
    std::string database;     // the database it was searched in, as the user should know it
    std::string gene;         // the probe's gene; empty when unknown
    int32_t length = 0;       // the probe's length in bases
    bool ownGeneTold = true;  // the database's titles name the probe's gene
};

// The decision in one or two sentences: "Failed: bases 39-51 of the probe match gene 1_670
// without a mismatch. ..." Not wrapped.
std::string DecisionText(const ExplainedProbe& probe, const RunSettings& settings,
                         const ScanOutcome& outcome);

// The whole explanation of an outcome scanned with trace (ScanReport with trace, or
// JudgeProbe). Lines are wrapped at `width` columns (0: not wrapped). With detail, the rule's
// numbers for every judged alignment and what its letters stand for follow.
void WriteExplanation(std::ostream& out, const ExplainedProbe& probe, const RunSettings& settings,
                      const ScanOutcome& outcome, int width = 78, bool detail = false);

// The rule's arithmetic for every judged alignment, with the legend of each rule that judged:
// what WriteExplanation adds with detail.
void WriteRuleDetail(std::ostream& out, const ExplainedProbe& probe, const RunSettings& settings,
                     const ScanOutcome& outcome);

// The same as JSON lines: one object per judged alignment, then one for the outcome.
void WriteExplanationJson(std::ostream& out, const ExplainedProbe& probe,
                          const RunSettings& settings, const ScanOutcome& outcome);

// A setting as the parameters dialog names it, with its value: "Percent Matches Allowed 3'
// Region" (53).
std::string NamedSetting(const SettingInfo& info, const RunSettings& settings);

// Text wrapped at `width` columns at blanks; lines that begin with blanks keep them, and their
// continuations are indented as far.
std::string Wrapped(const std::string& text, int width);

}  // namespace pembrask
