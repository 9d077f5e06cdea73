#pragma once

// Why a probe passed or failed, in words: what `pembrask-cli explain` prints of a scanned
// report, and what the window's pane shows for a probe. Both take the text from here, so
// they cannot tell two stories about one report.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "pipeline/judging/ReportScanner.h"
#include "settings/RunSettings.h"

namespace pembrask {

// The report's name and the probe's length, settings and 3' region; for every alignment the
// scan judged (ScanReport with trace), its hit, measurements, the rule's numbers and the
// test that decided; the legend of each rule that judged one; then the outcome, the status
// text the result tree shows and the hit summary.
void WriteExplanation(std::ostream& out, const std::string& reportName, int32_t probeLength,
                      const RunSettings& settings, const ScanOutcome& outcome);

// The same as JSON lines: one object per judged alignment, then one for the outcome.
void WriteExplanationJson(std::ostream& out, const ScanOutcome& outcome);

}  // namespace pembrask
