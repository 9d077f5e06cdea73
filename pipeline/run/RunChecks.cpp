/*
 * Checks every path of a run before any output is touched, gathering one message per problem
 * instead of stopping at the first. Folders are tested with stat and access for create rights.
 * Files are compared by device and inode, or by their resolved path when they do not exist yet, so
 * that one file under two names is caught. CheckRunPaths runs the output-folder and distinct-file
 * checks, then the BLAST program and its folder, then the database (existence, alias loops, then
 * volume sizes), and finally the cluster checks when Slurm is used. CheckExtraRunFiles adds the
 * results table, the report and their ".part" files to the same identity comparison.
 */
#include "pipeline/run/RunChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "base/Ascii.h"
#include "base/Errors.h"
#include "base/FileBytes.h"
#include "blastdb/DatabaseVolume.h"
#include "pipeline/search/BlastSearch.h"
#include "pipeline/search/ClusterSearch.h"
#include "settings/RunSettings.h"

namespace pembrask {

namespace {

// Finds the dialog caption from a pointer to the RunSettings member, so messages name the setting
// as the user sees it.
std::string Caption(std::string RunSettings::*field) {
    return SettingOf(field).caption;
}

// Messages show the full path in double quotes.
std::string Quoted(const std::string& path) {
    return "\"" + FullPath(path) + "\"";
}

// The folder a file of that path goes into; "." for a bare name.
std::string FolderOf(const std::string& path) {
    // "/x" gives "/", "a/b/c" gives "a/b", and "c" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "" when the folder exists and this program may create files in it, else why not.
std::string FolderProblem(const std::string& folder) {
    // stat follows links, so a link to a folder counts as one; creating files in a folder needs
    // both write and search (W_OK | X_OK).
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return SystemErrorText(errno);
    if (!S_ISDIR(info.st_mode)) return "it is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return SystemErrorText(errno);
    return "";
}

// An empty path is a problem in itself; otherwise only the folder is checked, since the file need
// not exist yet.
void CheckOutputFolder(const RunSettings& settings, std::string RunSettings::*field,
                       std::vector<std::string>& problems) {
    const std::string& path = settings.*field;
    if (path.empty()) {
        problems.push_back(Caption(field) + ": no file is named");
        return;
    }
    const std::string folder = FolderOf(path);
    const std::string why = FolderProblem(folder);
    if (!why.empty()) {
        problems.push_back(Caption(field) + ": the folder " + Quoted(folder) + " of " +
                           Quoted(path) + " cannot be written (" + why + ")");
    }
}

// Where a path leads: its device and inode when the file exists, else the path with its links
// and "." and ".." resolved as far as it exists.
std::string Identity(const std::string& path) {
    // An existing file is named by device and inode, so a hard link or a symbolic link to it gives
    // the same identity.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    // weakly_canonical resolves the part that exists; when it fails, the full path as given is
    // used, so two missing paths match only when they name the same text.
    std::error_code failed;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(FullPath(path), failed);
    return "path " + (failed ? FullPath(path) : resolved.string());
}

// The databases an alias file lists on its DBLIST lines, as written: names separated by
// blanks, a name with blanks in double quotes.
std::vector<std::string> AliasEntries(const std::string& aliasFile) {
    std::vector<std::string> entries;
    std::string text;
    if (!ReadFileBytes(aliasFile, text)) return entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines starting with exactly "DBLIST " count: `DBLIST a "b c" d` gives a, "b c" and
        // d.
        if (line.compare(0, 7, "DBLIST ") != 0) continue;
        for (size_t i = 7; i < line.size();) {
            while (i < line.size() && IsBlank(line[i])) ++i;
            if (i == line.size()) break;
            size_t end;
            if (line[i] == '"') {
                // A quote left open runs to the end of the line.
                end = line.find('"', i + 1);
                if (end == std::string::npos) end = line.size();
                entries.push_back(line.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                end = i;
                while (end < line.size() && !IsBlank(line[end])) ++end;
                entries.push_back(line.substr(i, end - i));
                i = end;
            }
        }
    }
    return entries;
}

// Why the alias database at path (without ".nal") cannot be opened because its aliases lead
// back to one another, "" when they do not; path's own chain is `through`.
std::string AliasLoop(const std::string& path, std::vector<std::string>& through) {
    // Depth-first: the canonical path of each alias file is pushed onto `through` while its
    // entries are walked and popped afterwards, so `through` holds only the current chain and an
    // alias reached twice on separate branches is no loop.
    std::error_code failed;
    const std::string file = path + ".nal";
    const std::string identity = std::filesystem::weakly_canonical(FullPath(file), failed).string();
    for (const std::string& earlier : through) {
        if (earlier == identity) return Quoted(file) + " lists itself through its aliases";
    }
    through.push_back(identity);
    const std::string folder = FolderOf(path);
    for (const std::string& entry : AliasEntries(file)) {
        // A relative entry is taken from the alias file's folder; an entry without a readable .nal
        // file is not followed.
        const std::string listed = entry[0] == '/' ? entry : folder + "/" + entry;
        if (::access((listed + ".nal").c_str(), R_OK) != 0) continue;
        const std::string loop = AliasLoop(listed, through);
        if (!loop.empty()) return loop;
    }
    through.pop_back();
    return "";
}

}  // namespace

std::vector<RunFile> SettingsFiles(const RunSettings& settings) {
    // The probe table is only read, so it is marked not written; both outputs keep the default of
    // written.
    return {{Caption(&RunSettings::InputFilename), settings.InputFilename, false},
            {Caption(&RunSettings::OutputFilename), settings.OutputFilename},
            {Caption(&RunSettings::FailedFilename), settings.FailedFilename}};
}

// Compares each file with every earlier one and names only the first match; a file that fails
// StreamProblem is not compared, while a duplicate is still recorded and matched by later files.
std::vector<std::string> CheckDistinctFiles(const std::vector<RunFile>& files) {
    std::vector<std::string> problems;
    std::vector<std::pair<std::string, const RunFile*>> seen;
    for (const RunFile& file : files) {
        if (file.path.empty()) continue;
        if (file.written) {
            if (const std::string why = StreamProblem(file.path); !why.empty()) {
                problems.push_back(file.role + ": " + Quoted(file.path) +
                                   " cannot be written: " + why);
                continue;
            }
        }
        const std::string identity = Identity(file.path);
        for (const auto& [earlier, earlierFile] : seen) {
            if (earlier == identity) {
                problems.push_back(file.role + ": " + Quoted(file.path) + " is also the " +
                                   earlierFile->role +
                                   "; every file of a run must be one of its own");
                break;
            }
        }
        seen.emplace_back(identity, &file);
    }
    return problems;
}

std::vector<std::string> CheckExtraRunFiles(const RunSettings& settings,
                                            const ExtraRunFiles& extra) {
    std::vector<std::string> problems;
    // Both are replaced through a new file beside them, so their folders must take new files even
    // when the files already exist.
    const std::pair<const char*, const std::string*> replaced[] = {
        {"Results table", &extra.results}, {"Run report", &extra.report}};
    for (const auto& [role, path] : replaced) {
        if (path->empty()) continue;
        const std::string folder = FolderOf(*path);
        if (const std::string why = FolderProblem(folder); !why.empty()) {
            problems.push_back(std::string(role) + ": the folder " + Quoted(folder) + " of " +
                               Quoted(*path) + " cannot be written (" + why + ")");
        }
    }
    // A rejudge only reads the folder of kept reports, so its write check depends on
    // `keptReportsWritten`.
    if (!extra.keptReports.empty() && extra.keptReportsWritten) {
        if (const std::string why = FolderProblem(extra.keptReports); !why.empty()) {
            problems.push_back("Folder of kept reports: " + Quoted(extra.keptReports) +
                               " cannot be written (" + why + ")");
        }
    }
    std::vector<RunFile> files = SettingsFiles(settings);
    files.push_back({"Results table", extra.results});
    files.push_back({"Run report", extra.report});
    // Each is written whole beside itself and renamed over it: that file is the run's too.
    if (!extra.results.empty()) {
        // Marked not written, so StreamProblem skips it and it takes part only in the identity
        // comparison.
        files.push_back({"Results table's temporary file", extra.results + ".part", false});
    }
    if (!extra.report.empty()) {
        files.push_back({"Run report's temporary file", extra.report + ".part", false});
    }
    for (std::string& problem : CheckDistinctFiles(files)) problems.push_back(std::move(problem));
    if (!extra.keptReports.empty()) {
        // Each file whose folder has the same identity as the kept-reports folder is tested
        // against a probe report's name.
        const std::string folder = Identity(extra.keptReports);
        for (const RunFile& file : files) {
            if (file.path.empty() || Identity(FolderOf(file.path)) != folder) continue;
            // For a bare name, rfind gives npos and npos + 1 wraps to 0, so the whole name is
            // taken.
            const std::string name = file.path.substr(file.path.rfind('/') + 1);
            const size_t digits = name.find_first_not_of("0123456789");
            // One or more leading digits, then "_", then a ".txt" ending: "12_dnaA.txt" matches;
            // "_a.txt" (no digits), "12dnaA.txt" and "123" (only digits, npos) do not.
            const bool reportName = digits > 0 && digits != std::string::npos &&
                                    name[digits] == '_' && name.size() > 4 &&
                                    name.compare(name.size() - 4, 4, ".txt") == 0;
            if (reportName) {
                problems.push_back(file.role + ": " + Quoted(file.path) +
                                   " lies in the folder of kept reports under a name that a "
                                   "probe's report takes; every file of a run must be one of "
                                   "its own");
            }
        }
    }
    return problems;
}

bool DatabaseExists(const std::string& path) {
    // A readable alias (.nal), single volume (.nin) or first of several volumes (.00.nin) is
    // enough.
    for (const char* suffix : {".nal", ".nin", ".00.nin"}) {
        if (::access((path + suffix).c_str(), R_OK) == 0) return true;
    }
    return false;
}

std::string SearchedDatabase(const RunSettings& settings) {
    // blastall gets the database relative to its own folder, and looks there first.
    const std::string directory = BlastDirectory(settings.BlastLocation);
    const std::string argument = DatabaseArgument(directory, settings.BlastDataLib);
    // An absolute argument is kept as it is, and an empty one stays empty; a relative one is
    // placed under blastall's folder.
    return argument.empty() || argument[0] == '/' ? argument : directory + argument;
}

std::string DatabaseSizeProblem(const RunSettings& settings) {
    // Named without the detour through blastall's folder; a bare name is left to BLASTDB.
    const std::string seen = SearchedDatabase(settings);
    // A bare name is found through BLASTDB rather than opened here, so its sizes go unchecked.
    if (seen.find('/') == std::string::npos) return "";
    const std::string shown = std::filesystem::path(FullPath(seen)).lexically_normal().string();
    // A volume cut short is read past its end by blastn without a word, and judges every
    // probe on part of the genome. Its index gives the sizes; reading the bases is left to
    // check (blastdbcheck). What cannot be read here is left to blastn's own message.
    try {
        // Only the first volume with a size problem is reported; any exception from opening or
        // reading is dropped and the check passes.
        for (const blastdb::DatabaseVolume& volume : blastdb::DatabaseVolume::Open(shown)) {
            if (const std::string problem = volume.FileSizeProblem(); !problem.empty()) {
                return Caption(&RunSettings::BlastDataLib) + ": " + problem;
            }
        }
    } catch (const std::exception&) {
    }
    return "";
}

std::vector<std::string> CheckRunPaths(const RunSettings& settings) {
    std::vector<std::string> problems;
    CheckOutputFolder(settings, &RunSettings::OutputFilename, problems);
    // The failed-gene file's folder is not checked when Summary is set.
    if (!settings.Summary) CheckOutputFolder(settings, &RunSettings::FailedFilename, problems);
    for (std::string& problem : CheckDistinctFiles(SettingsFiles(settings))) {
        problems.push_back(std::move(problem));
    }

    const std::string location = settings.BlastLocation;
    const std::string blastCaption = Caption(&RunSettings::BlastLocation);
    struct stat info {};
    // stat follows links; the program must be a regular file this user may execute.
    if (location.empty()) {
        problems.push_back(blastCaption + ": no program is named");
    } else if (::stat(location.c_str(), &info) != 0) {
        problems.push_back(blastCaption + ": " + Quoted(location) + " cannot be found (" +
                           SystemErrorText(errno) + ")");
    } else if (!S_ISREG(info.st_mode) || ::access(location.c_str(), X_OK) != 0) {
        problems.push_back(blastCaption + ": " + Quoted(location) +
                           " is not a program this user may run");
    }
    // The job writes its query file beside blastall, and blastall its report.
    const std::string directory = BlastDirectory(location);
    // An empty BLAST folder means the current one.
    const std::string folder = directory.empty() ? "." : directory;
    const std::string why = FolderProblem(folder);
    // With no location named, the empty-location message already stands, so no folder message is
    // added.
    if (!location.empty() && !why.empty()) {
        problems.push_back(blastCaption + ": the folder " + Quoted(folder) +
                           ", where each search writes its query and report, cannot be written (" +
                           why + ")");
    }

    const std::string databaseCaption = Caption(&RunSettings::BlastDataLib);
    const std::string& database = settings.BlastDataLib;
    if (database.empty()) {
        problems.push_back(databaseCaption + ": no database is named");
        // Returning here also skips the cluster checks below.
        return problems;
    }
    const std::string seen = SearchedDatabase(settings);
    bool found = DatabaseExists(seen);
    // BLASTDB is tried only for a name without a slash, in order, skipping empty entries and
    // stopping at the first hit: "/a::/b" tries /a/NAME, then /b/NAME.
    if (!found && database.find('/') == std::string::npos) {
        // A bare name is also looked up in the folders of BLASTDB.
        if (const char* dirs = std::getenv("BLASTDB")) {
            std::stringstream list(dirs);
            std::string dir;
            while (!found && std::getline(list, dir, ':')) {
                if (!dir.empty()) found = DatabaseExists(dir + "/" + database);
            }
        }
    }
    if (!found) {
        problems.push_back(databaseCaption + ": no BLAST database " + Quoted(database) +
                           " (none of its .nal, .nin or .00.nin files exists)");
    } else {
        std::string loop;
        // The loop check runs only when the searched path has a readable .nal file; a database
        // found only through BLASTDB is not walked.
        if (::access((seen + ".nal").c_str(), R_OK) == 0) {
            // An alias that leads back to itself would make every search fail.
            std::vector<std::string> through;
            loop = AliasLoop(seen, through);
            if (!loop.empty()) problems.push_back(databaseCaption + ": " + loop);
        }
        // Volume sizes are checked only when no alias loop was found.
        if (loop.empty()) {
            if (std::string problem = DatabaseSizeProblem(settings); !problem.empty()) {
                problems.push_back(std::move(problem));
            }
        }
    }
    // Cluster problems are appended last, only for runs that use Slurm.
    if (UsesSlurm(settings)) {
        for (const std::string& problem : CheckCluster(settings)) problems.push_back(problem);
    }
    return problems;
}

}  // namespace pembrask
