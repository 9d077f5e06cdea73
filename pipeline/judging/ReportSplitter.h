#pragma once

// Cutting the report of a search of several probes into one part per probe.
//
// For a query file of several records, blastall writes one report per record, one after
// another, each starting with the program's line ("BLASTN 2.2.26 [...]") and naming its
// query on the "Query= " line. Pembrask's own blastall ends every part with the database
// footer; a legacy blastall wrote the footer once, after the last part. Each part is matched
// to its probe by the first word of its query title, never by its position, and a part is
// taken only when it is known to be whole: another part follows it, or it reached the
// footer. A report cut short (a child killed while writing) thus never passes a probe on
// half its alignments.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pembrask {

struct ReportPart {
    std::string_view title;  // the first word of the part's "Query= " line
    std::string_view text;   // the part, from its program line to the next part
    bool whole = false;      // another part follows, or the footer was reached
};

// The parts of a report in the order they appear. Text before the first program line is
// dropped. The views point into report.
std::vector<ReportPart> SplitReport(std::string_view report);

// Whether a report is whole: it holds at least one part, and its last part reached the
// database footer. An empty report, half a report or bytes that are no report are not.
bool IsWholeReport(std::string_view report);

// The whole parts by title; of two parts with one title the first counts.
std::unordered_map<std::string_view, std::string_view> WholePartsByTitle(
    const std::vector<ReportPart>& parts);

}  // namespace pembrask
