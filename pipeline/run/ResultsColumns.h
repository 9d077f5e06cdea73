#pragma once

// The columns of the results table, one row each: the name in its header, how a probe's
// record gives its cell, and how a cell of a journal is read back into a record. The results
// table, the journal's reader and a resumed run's replay all go through these rows, so a new
// column is one row more (and, when the report shows it, a field of the report's page).

#include <string>
#include <string_view>
#include <vector>

namespace pembrask {

struct ProbeRecord;

struct ResultsColumn {
    const char* name;  // in the header: "Rejected By"
    // The results tables this column is in: from the one of this number on (1 the first).
    int since;
    // Part of what the run judged of the probe, which a resumed run takes over from the
    // journal; the others name the probe and its line.
    bool judgement;
    std::string (*write)(const ProbeRecord& record);
    // False when the cell cannot be read.
    bool (*read)(const std::string& cell, ProbeRecord& record);
};

// Every column, in the order of the table.
const std::vector<ResultsColumn>& ResultsColumns();

// The header line's names joined by tabs, without a line end. With a width, the header of
// the results tables that had that many columns.
std::string ResultsHeader(size_t width = 0);

// Whether a row of that many columns is one that some results table had.
bool IsResultsWidth(size_t width);

// A record's row, without its line end.
std::string ResultsRow(const ProbeRecord& record);

// Takes over what another record of the same probe says was judged of it (a journal's row),
// column by column, as the results table holds it.
void TakeJudgement(const ProbeRecord& from, ProbeRecord& to);

}  // namespace pembrask
