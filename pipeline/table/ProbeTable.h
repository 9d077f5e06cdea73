#pragma once

// Reading the probe table and preparing a run.
//
// The probe table is the tab-separated table a probe design program writes: line 1 is a
// header, and on every further line field 1 names the probe, field 2 the gene and field 4 the
// probe sequence. Lines end in CR LF as the design program writes them, or in LF alone as a
// Linux editor saves them; a CR right before the LF belongs to the line end, a lone CR is an
// ordinary byte. Preparation keeps the whole file in memory, so that a job can later copy a
// probe's line into the passed-probe file, checks every line and every path a run needs, and
// fills the gene table, all before the run touches an output file.

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

struct RunSettings;
class GeneTable;
class RunObserver;

// A byte stream held in memory with one read position, so that a position is a file offset.
class MemoryStream {
public:
    std::string& Data() { return data_; }
    const std::string& Data() const { return data_; }
    int64_t Size() const { return static_cast<int64_t>(data_.size()); }
    int64_t Position() const { return position_; }
    void Seek(int64_t position) { position_ = position; }
    // Reads up to count bytes from the position on; returns how many it read.
    size_t Read(char* buffer, size_t count);

private:
    std::string data_;
    int64_t position_ = 0;
};

// How a line ended.
enum class LineEnd { None, CrLf, Lf };

// Reads the next line (without its line end) in chunks of 255 bytes and leaves the stream at
// the first byte of the following line. The line ends at an LF, which takes a CR right before
// it along; without one the rest of the stream is the line. end, when given, tells which.
void ReadLine(MemoryStream& stream, std::string& result, LineEnd* end = nullptr);

// The fields of a probe line, each trimmed of bytes below 33; gene and sequence with a to z
// upper-cased as well.
struct ProbeFields {
    std::string id;        // field 1, as written
    std::string gene;      // field 2
    std::string sequence;  // field 4
};

// Cuts the fields out of a probe line. Returns false for a line with fewer than four fields,
// which carries no probe; the fields it has are filled all the same.
bool TakeProbeFields(const std::string& line, ProbeFields& fields);

// The longest sequence taken for a probe: microarray probes are tens of bases long, and a
// sequence of thousands is a gene or a mistake, not a probe to order.
constexpr size_t kLongestProbe = 10000;

// Why a probe sequence (trimmed and upper-cased) cannot be searched: it is empty, longer than
// kLongestProbe, or holds a byte that is not an IUPAC nucleotide code (A C G T U R Y K M S W
// B D H V N). Empty when it can be.
std::string SequenceProblem(const std::string& sequence);

// The ambiguity codes a searchable sequence holds (letters other than A C G T U), as
// "N (3 times)" or "N, R"; empty when there are none.
std::string AmbiguityCodes(const std::string& sequence);

enum class LineEnds { None, CrLf, Lf, Mixed };  // None: a table of one line

// A remark on one table line: "line 7: fewer than four fields".
struct TableRemark {
    int32_t line = 0;
    std::string text;
    std::string Text() const { return "line " + std::to_string(line) + ": " + text; }
};

// What preparation (and `pembrask-cli check`) learn of a table.
struct TableSummary {
    LineEnds lineEnds = LineEnds::None;
    int32_t probes = 0;                 // probes in the gene table
    int32_t genes = 0;                  // genes in the gene table
    int32_t duplicates = 0;             // a probe its gene already has: dropped
    std::vector<TableRemark> dropped;   // those lines, each naming the line it repeats
    int32_t starred = 0;                // lines whose sequence holds "***": skipped as marked
    std::vector<TableRemark> skipped;   // lines without a usable probe, with why
    std::vector<TableRemark> warnings;  // probes that are checked but look doubtful
};

// What preparation leaves for the run.
struct PreparedRun {
    MemoryStream InputCopy;  // the whole probe table
    std::string HeaderLine;  // its first line with CR LF
    // One record per table line that carries a probe or was skipped for a reason, in table
    // order. The gene table's entries point into it, so it never grows once filled.
    std::vector<ProbeRecord> Records;
    TableSummary Table;
};

// Reads the probe table named in the settings into run.InputCopy and checks its lines into
// run.Records and run.Table, touching nothing else. Throws Error ("Cannot open file ...", a
// table of more than 2^31 - 1 bytes).
void ReadProbeTable(const RunSettings& settings, RunObserver& observer, PreparedRun& run);

// Hands every probe of the records to the gene table and counts probes, genes and duplicates
// into run.Table; a duplicate's record becomes a skipped one. Then puts the genes in the
// search order and queues every one.
void FillGeneTable(PreparedRun& run, GeneTable& table);

// What stands in the way of a run: what is wrong with the table ("Cannot open file ...", "No
// probe to check in ..."), and every path that cannot serve (CheckRunPaths).
struct PreparationProblems {
    bool tableRead = false;  // the table was read, so run.Table tells what it holds
    std::vector<std::string> table;
    std::vector<std::string> paths;

    bool Empty() const { return table.empty() && paths.empty(); }
    // The one a run stops at.
    const std::string& First() const { return table.empty() ? paths.front() : table.front(); }
};

// Preparation, for a run and for `pembrask-cli check` alike: clears what a stopped run left in
// the gene table, reads and checks the probe table, fills the gene table in search order, and
// checks the paths of the run. Touches no output file.
PreparationProblems PrepareTable(const RunSettings& settings, RunObserver& observer,
                                 PreparedRun& run, GeneTable& table);

}  // namespace pembrask
