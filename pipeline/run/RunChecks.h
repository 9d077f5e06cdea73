#pragma once

// The checks a run makes of its paths before it creates or empties any output file, so that
// a misspelt database or a missing blastall costs the user nothing but a message.

#include <string>
#include <vector>

namespace pembrask {

struct RunSettings;

// Each path the settings name for a run, checked as the run will use it:
// - the folders of the passed-probe and failed-gene files exist and can be written, neither
//   file is a pipe or a device, and neither is the probe table or the other
//   (CheckDistinctFiles);
// - "Blast Location" is an executable file whose folder can be written (the query and report
//   files go there);
// - "Blast Database" names a database that exists, resolved against the BLAST folder as the
//   search resolves it (also through BLASTDB for a bare name): one volume, several volumes,
//   or an alias.
// Returns one message per problem, naming the setting by its dialog caption and the path;
// empty when the run can start.
std::vector<std::string> CheckRunPaths(const RunSettings& settings);

// A file a run reads or writes, and how a message names it.
struct RunFile {
    std::string role;  // "Passed Probe Output File"
    std::string path;
    bool written = true;  // an output; false for the probe table, which is only read
};

// The files the settings name for a run: the probe table and both output files.
std::vector<RunFile> SettingsFiles(const RunSettings& settings);

// One message for each output that exists but is no file: a named pipe would hold the run
// until something reads it, and a device would take the lines ("Passed Probe Output File:
// "/w/out" cannot be written: it is a pipe, not a file"); and one for each file that is an
// earlier one of the list under another name (the same path, a link to it, or a hard link),
// since the run would overwrite or mix them: "Failed Gene Output File: "/w/out.txt" is also
// the Passed Probe Output File; every file of a run must be one of its own". Files without a
// path are left out.
std::vector<std::string> CheckDistinctFiles(const std::vector<RunFile>& files);

// The files a run writes besides its output files, as its options name them; "" for none.
struct ExtraRunFiles {
    std::string results;      // the results table
    std::string report;       // the run's report
    std::string keptReports;  // the folder of kept reports, written (run) or read (rejudge)
    bool keptReportsWritten = true;
};

// What keeps those from being written, checked before any output is touched, one message
// each as CheckRunPaths words them: the folder of the results table and of the report must
// exist and take new files (each is replaced through a new file beside it), and so must the
// folder of kept reports when it is written; no file of the run may be another (the probe
// table, the output files, the results table, the report, and the temporary files the last
// two are replaced through, links resolved: CheckDistinctFiles); and none may lie in the
// folder of kept reports under a name a probe's report could take ("12_dnaA.txt").
std::vector<std::string> CheckExtraRunFiles(const RunSettings& settings,
                                            const ExtraRunFiles& extra);

// The database a search of these settings reads, as a path from this process's folder:
// "Blast Database" as blastall gets it (relative to its own folder), from there. A bare name
// that is not there is looked up by BLAST in the folders of BLASTDB.
std::string SearchedDatabase(const RunSettings& settings);

// The first volume of the run's database whose bases or definition lines are not of the size
// its index gives, as a problem of the "Blast Database" setting; "" when all are whole or the
// database cannot be opened here (an alias loop, a bare name found through BLASTDB).
std::string DatabaseSizeProblem(const RunSettings& settings);

// Whether a database of that path exists: NAME.nal, NAME.nin or NAME.00.nin.
bool DatabaseExists(const std::string& path);

}  // namespace pembrask
