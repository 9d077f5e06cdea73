#pragma once

// The folder of reports a run kept (`run --keep-reports DIR`), one file per judged probe:
// "12_dnaA.txt", the table line first, so that the files sort as the table does. Beside them,
// kept-reports.tsv notes for each file whose probe it is (its line, gene and sequence) and
// how many bytes it has whole. A run that judges again from them (`rejudge`) finds each
// probe's report by its line, and takes it only when that note says it is the probe's and it
// is whole: a table whose lines have moved, or a report cut short (a copy broken off, a full
// disk), never judges a probe on another's report or on part of its own.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pembrask {

struct ProbeRecord;

class KeptReports {
public:
    // The note beside the reports.
    static constexpr const char* kIndexName = "kept-reports.tsv";

    // The file name a probe's report is kept under: "<line>_<gene>.txt". A gene name too long
    // for a file name (255 bytes on most file systems) is cut at a letter's start, and a hash
    // of the whole name keeps genes that begin alike apart: "12_<its first 100 bytes>-1f3a09c2.txt".
    static std::string FileName(const ProbeRecord& record);

    // Keeps the probe's report in the folder: the file, then its row in the note. Throws
    // Error when either cannot be written. Safe from several threads at once.
    static void Keep(const std::string& folder, const ProbeRecord& record,
                     std::string_view report);

    // Lists the folder and reads its note. Throws Error when the folder cannot be read, or
    // has no note (its reports were kept by a Pembrask that wrote none).
    explicit KeptReports(std::string folder);

    const std::string& Folder() const { return folder_; }

    // The path of the probe's kept report: the file named as FileName names it, else the one
    // file of its line; empty when there is none (or several, none of them its own name).
    std::string Find(const ProbeRecord& record) const;

    // Reads the probe's kept report into text. False, with why in problem, when there is none,
    // it cannot be read, the note says it is another probe's (or says nothing of it), or it
    // is not whole.
    bool Read(const ProbeRecord& record, std::string& text, std::string& problem) const;

    // What the note says of a report file of some folder: "" when the note vouches for it as
    // whole, else why not; `found` tells whether the folder has a note with a row for it.
    static std::string WholeProblem(const std::string& path, size_t bytes, bool& found);

private:
    struct Note {
        int32_t line = 0;
        std::string gene;
        std::string sequence;
        size_t bytes = 0;
    };
    // The rows of a folder's note by file name; the last row of a name counts. False when
    // there is no note.
    static bool ReadNotes(const std::string& folder, std::map<std::string, Note>& notes);

    std::string folder_;
    std::map<int32_t, std::vector<std::string>> byLine_;  // file names by their line prefix
    std::map<std::string, Note> notes_;
};

}  // namespace pembrask
