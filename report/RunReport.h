#pragma once

// A run's report: one HTML page that says how the run went (settings, table, database,
// counts, how it ended), draws its outcomes by status and where the rejecting alignments lie
// along the probe, lists the genes without an accepted probe and holds a table of every
// probe that sorts and filters. The chart library, the styles and the scripts are inside the
// file: it opens in any browser without a network.

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/run/ProbeRun.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/run/TuningCurves.h"
#include "pipeline/table/ProbeRecord.h"
#include "settings/RunSettings.h"

namespace pembrask::report {

// What a report is made of; the records and settings must outlive it.
struct ReportContents {
    const RunSettings* settings = nullptr;
    const std::vector<ProbeRecord>* records = nullptr;
    RunEnd end;
    int32_t passedGenes = 0;
    int32_t failedGenes = 0;
    int32_t genesLeft = 0;   // genes not checked to their end
    int32_t loopsDone = 0;  // the loops the run went through
    std::string folder;      // the folder the settings' relative paths start from
    std::string settingsSource;  // where the settings came from
    std::string writtenAt;   // when, as the page shows it
    // What the run said once of itself (the own gene that cannot be checked).
    std::vector<std::string> notices;
    // The probes and genes passed at each value of each rule setting.
    std::vector<TuningCurve> curves;
};

// The whole page.
std::string ReportHtml(const ReportContents& contents);

// The report of a run that got past its preparation, as it ended, in the current folder.
ReportContents ContentsOf(ProbeRun& run, const RunEnd& end);

// Writes the report of the run to path. Throws Error with the user's message when it cannot;
// a report of an earlier run at path is then removed, since the run's outputs are on the disk
// and it would describe others.
void WriteReport(ProbeRun& run, const RunEnd& end, const std::string& path);

// Where a run's report goes by default: beside the passed-probe file, named as it is with
// ".report.html" for its extension ("Outputs/OutputPassed.report.html"), as the results
// table is (JournalBeside).
std::string ReportBeside(const std::string& outputFilename);

}  // namespace pembrask::report
