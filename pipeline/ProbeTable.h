#pragma once

// Reading the probe table and preparing a run.
//
// The probe table is the tab-separated table a probe design program writes: lines end with
// CR LF (a lone CR or LF is an ordinary byte), line 1 is a header, and on every further line
// field 2 is the gene name and field 4 the probe sequence. Preparation keeps the whole file
// in memory, so that a job can later copy a probe's line into the passed-probe file, creates
// both output files, and fills the gene table and the result tree.

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/OutputFile.h"
#include "pipeline/ProbeRecord.h"

namespace pembrask {

struct RunSettings;
class GeneTable;
class ResultTree;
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

// Reads the next CR LF-terminated line (without its CR LF) in chunks of 255 bytes and leaves
// the stream at the first byte of the following line. Without a CR LF the rest of the
// stream is the line.
void ReadLine(MemoryStream& stream, std::string& result);

// Cuts gene name (field 2) and sequence (field 4) out of a probe line, trimmed of bytes
// below 33 and with a to z upper-cased. Returns false for a line with fewer than four fields,
// which carries no probe.
bool TakeProbeFields(const std::string& line, std::string& gene, std::string& sequence);

// What preparation leaves for the run.
struct PreparedRun {
    MemoryStream InputCopy;  // the whole probe table
    std::string HeaderLine;  // its first line with CR LF
    OutputFile PassedFile;   // header written; accepted probe lines follow
    OutputFile FailedFile;   // genes without an accepted probe
    // One record per probe in the gene table, in table order; ProbeEntry::record indexes it.
    std::vector<ProbeRecord> Records;
};

// Preparation: clears the tree and whatever a stopped run left in the table, reads the
// probe table named in the settings into run.InputCopy, creates both output files, hands
// every probe line to the gene table and builds the tree and the work queue, reporting its
// phases and progress to observer. Throws Error ("Cannot open file ...", "Cannot create
// file ...") and stops there.
void PrepareRun(const RunSettings& settings, GeneTable& table, ResultTree& tree,
                RunObserver& observer, PreparedRun& run);

}  // namespace pembrask
