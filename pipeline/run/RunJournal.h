#pragma once

// The results table of a run, kept as the run's journal.
//
// While a run goes, every judged probe's row is appended (and written through to the system)
// as soon as the probe's line is in the output file, under the lock that serialises the
// output lines; so the journal never claims a probe whose line is not in the outputs, and an
// output line without its row can only be the last line of its file. At the end of the run
// the journal is rewritten in table order, skipped lines included. Its first line holds
// fingerprints of the table, of the settings that shape the result and of the database, so
// that an interrupted run can be continued from it, and only with what it was made with.
//
// The table: a "# Pembrask ..." line, then the tab-separated columns of ResultsColumns.h. A
// journal of a run made before the last columns existed is read with what it has.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Fingerprint.h"
#include "base/OutputFile.h"
#include "pipeline/run/ResultsColumns.h"
#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

struct RunSettings;

// The fingerprint of the settings that decide a run's outcome: the rules, the strands,
// "Summary", "Find All Possible Probes", the database and the two output files. How the searches are
// run (blastall, probes per search, concurrency, cluster) changes no verdict and is left out.
std::string SettingsFingerprint(const RunSettings& settings);

// What a run is of, by which its journal is taken up again only by a run of the same: the
// fingerprints of the probe table, of the settings that shape the result, and of the
// database's files (DatabaseFiles: made again, it is another database). A journal made before
// the database was part of the key has none.
struct RunKey {
    std::string table;
    std::string settings;
    std::string database;
};

// The key of a run of these settings on the table's bytes, with the database as it is now.
RunKey KeyOfRun(const RunSettings& settings, std::string_view table);

// What a journal holds: its key, whether its run ended, and the rows of the probes it judged.
struct JournalContents {
    RunKey key;
    bool complete = false;            // the run checked every gene to its end
    std::vector<ProbeRecord> judged;  // line, outcome, verdict, reason, hit, loop, unreadable
};

// Reads a journal. A last row without its line end (a kill while it was written) is left out.
// Throws Error when the file cannot be read or is not a journal.
JournalContents ReadJournal(const std::string& path);

// The journal the window keeps beside its passed-probe file: "Outputs/OutputPassed.txt" has
// "Outputs/OutputPassed.results.tsv".
std::string JournalBeside(const std::string& outputFilename);

// How many probes the journal at path judged, when it is that of an interrupted run of the
// probe table and the settings given; -1 when it is not (absent, complete, unreadable, or of
// another table or other settings).
int32_t InterruptedRunJudged(const std::string& path, const RunSettings& settings);

class RunJournal {
public:
    bool IsOpen() const { return file_.IsOpen(); }

    // Starts a journal at path: the fingerprint line and the column header.
    void Create(const std::string& path, const RunKey& key);
    // Create in two steps: Claim takes the file (and its lock) and leaves the last run's
    // journal as it is; Begin starts the new one in it. Release lets a claimed journal go.
    void Claim(const std::string& path, const RunKey& key);
    void Begin();
    void Release() { file_.Release(); }
    // Continues an existing journal; a row cut short at its end is dropped.
    void Continue(const std::string& path);
    // Appends a judged probe's row, straight to the file.
    void Append(const ProbeRecord& record);
    // Rewrites the whole table in table order (through a temporary file and a rename, so a
    // kill meanwhile leaves the journal as it was), noting whether the run is complete or was
    // stopped before its end, and closes it.
    void Finish(const std::vector<ProbeRecord>& records, bool complete);
    void Sync() { file_.Sync(); }
    void Close() { file_.Close(); }

private:
    OutputFile file_;
    std::string path_;
    std::string fingerprints_;  // "table X, settings Y, database Z"
};

}  // namespace pembrask
