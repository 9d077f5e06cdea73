#pragma once

// The folder of reports a run kept (`run --keep-reports DIR`), one file per judged probe:
// "12_dnaA.txt", the table line first, so that the files sort as the table does. A run that
// judges again from them (`rejudge`) finds each probe's report by its line.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pembrask {

struct ProbeRecord;

class KeptReports {
public:
    // The file name a probe's report is kept under: "<line>_<gene>.txt". A gene name too long
    // for a file name (255 bytes on most file systems) is cut at a letter's start, and a hash
    // of the whole name keeps genes that begin alike apart: "12_<its first 100 bytes>-1f3a09c2.txt".
    static std::string FileName(const ProbeRecord& record);

    // Lists the folder. Throws Error when it cannot be read.
    explicit KeptReports(std::string folder);

    const std::string& Folder() const { return folder_; }

    // The path of the probe's kept report: the file named as FileName names it, else the one
    // file of its line; empty when there is none (or several, none of them its own name).
    std::string Find(const ProbeRecord& record) const;

    // Reads the probe's kept report into text. False, with why in problem, when there is none
    // or it cannot be read.
    bool Read(const ProbeRecord& record, std::string& text, std::string& problem) const;

private:
    std::string folder_;
    std::map<int32_t, std::vector<std::string>> byLine_;  // file names by their line prefix
};

}  // namespace pembrask
