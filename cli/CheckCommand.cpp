// pembrask-cli check: whether a run could start, and what it would make of the table,
// without searching anything or touching an output file.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "base/Ascii.h"
#include "base/Errors.h"
#include "base/FileBytes.h"
#include "blastdb/DatabaseVolume.h"
#include "cli/Cli.h"
#include "genedb/BlastDatabase.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/run/RunTexts.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/search/BlastSearch.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"
#include "process/ChildProcess.h"
#include "settings/RunSettings.h"

namespace pembrask::cli {

namespace {

const char* LineEndsText(LineEnds ends) {
    switch (ends) {
        case LineEnds::CrLf:
            return "CR LF line ends";
        case LineEnds::Lf:
            return "LF line ends";
        case LineEnds::Mixed:
            return "mixed line ends (CR LF and LF)";
        case LineEnds::None:
            break;
    }
    return "a single line";
}

// Damage blastdbcheck reports in its detailed output ("[ERROR]" lines), but for the lookup of
// NCBI's taxonomy database that its MetaData test makes: that fails for every database made
// without one (all of makedb's), whatever state the database is in.
std::vector<std::string> BlastdbcheckErrors(const std::string& output) {
    std::vector<std::string> errors;
    const bool taxonomyMissing = output.find("GetTaxInfo()") != std::string::npos;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[ERROR]") == std::string::npos) continue;
        if (taxonomyMissing && line.find("/ MetaData:") != std::string::npos) continue;
        errors.push_back(TrimBlanks(line));
    }
    return errors;
}

// What the files of the database a run would search say of it, beyond that it exists: each
// volume's definition lines and bases against the sizes its index gives them (a file cut
// short is read past its end without a word from blastn), then Debian's blastdbcheck, taken
// beside blastall (where blastall finds blastn) or from PATH. Adds check's lines to `out` and
// each damage found to problems.
void CheckDatabaseFiles(const RunSettings& settings, std::ostream& out,
                        std::vector<std::string>& problems) {
    const std::string caption = SettingOf(&RunSettings::BlastDataLib).caption;
    std::string database = SearchedDatabase(settings);
    // Named in messages without the detour through blastall's folder; a bare name stays bare
    // for the lookup in BLASTDB.
    if (database.find('/') != std::string::npos) {
        database = std::filesystem::path(FullPath(database)).lexically_normal().string();
    }
    std::vector<blastdb::DatabaseVolume> volumes;
    try {
        volumes = blastdb::DatabaseVolume::Open(database);
    } catch (const std::exception& e) {
        out << "Database files: not checked (" << e.what() << ")\n";
        return;
    }
    bool whole = true;
    for (const blastdb::DatabaseVolume& volume : volumes) {
        if (const std::string problem = volume.FileSizeProblem(); !problem.empty()) {
            problems.push_back(caption + ": " + problem);
            whole = false;
        }
    }
    if (whole) {
        out << "Database files: " << volumes.size()
            << (volumes.size() == 1 ? " volume" : " volumes")
            << ", of the sizes their index gives\n";
    }

    const std::string beside = BlastDirectory(settings.BlastLocation) + "blastdbcheck";
    std::string program = ::access(beside.c_str(), X_OK) == 0 ? beside : "";
    if (program.empty()) program = genedb::FindProgram("blastdbcheck");
    if (program.empty()) {
        out << "blastdbcheck: not available (Debian package ncbi-blast+), so the sequences were "
               "not read\n";
        return;
    }
    // makedb's alias of one volume is checked as that volume, as blastall searches it.
    database = blastdb::DatabaseVolume::OneVolume(database);
    // BLAST+ splits -db at blanks, and blastdbcheck makes even a bare name a full path: it
    // runs in the database's folder, or, when that folder's path holds a blank, in a folder of
    // links to its files.
    const size_t slash = database.rfind('/');
    ChildOptions options;
    options.workDir = slash == std::string::npos ? "" : database.substr(0, slash + 1);
    const std::string folder = FullPath(options.workDir.empty() ? "." : options.workDir);
    std::string linked;
    if (folder.find_first_of(" \t") != std::string::npos) {
        std::string pattern = TemporaryFolder() + "/pembrask-check-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            linked = pattern;
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
                std::filesystem::create_symlink(entry.path(),
                                                std::filesystem::path(linked) / entry.path().filename(),
                                                ignored);
            }
            options.workDir = linked;
        }
    }
    std::string output;
    options.outputText = &output;
    const ChildResult result =
        RunChild(program, {"-db", database.substr(slash + 1), "-dbtype", "nucl", "-verbosity", "3"},
                 options);
    if (!linked.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(linked, ignored);
    }
    if (!result.started || !result.exited) {
        problems.push_back(caption + ": blastdbcheck could not check it (" + result.Describe() +
                           ")");
        return;
    }
    const std::vector<std::string> errors = BlastdbcheckErrors(output);
    if (!errors.empty()) {
        problems.push_back(
            caption + ": blastdbcheck finds it damaged: " + errors.front() +
            (errors.size() > 1 ? " (and " + std::to_string(errors.size() - 1) + " more)" : ""));
    } else if (result.exitStatus != 0 && output.find("GetTaxInfo()") == std::string::npos) {
        problems.push_back(caption + ": blastdbcheck could not check it (" + result.Describe() +
                           ")");
    } else {
        out << "blastdbcheck (" << program << "): no damage found"
            << (result.exitStatus != 0 ? " (its lookup of NCBI's taxonomy database, which a gene "
                                         "database does not need, is not counted)"
                                       : "")
            << "\n";
    }
}

void PrintRemarks(std::ostream& out, const char* title, const std::vector<TableRemark>& remarks) {
    out << title << ": " << remarks.size() << "\n";
    for (const TableRemark& remark : remarks) out << "  " << remark.Text() << "\n";
}

int RunCheck(const CommonOptions& options, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
    if (!args.empty()) {
        PrintError(err,
                   "check: unexpected argument '" + args[0] + "' (see pembrask-cli check --help)");
        return kExitUsage;
    }
    RunSettings settings;
    if (int status = LoadCommandSettings(options, settings, err); status != kExitOk) return status;

    PreparedRun run;
    GeneTable table;
    RunObserver quiet;
    const PreparationProblems found = PrepareTable(settings, quiet, run, table);
    if (found.tableRead) {
        const TableSummary& summary = run.Table;
        out << "Probe table: \"" << FullPath(settings.InputFilename) << "\" ("
            << LineEndsText(summary.lineEnds) << ")\n"
            << "Probes: " << summary.probes << " in " << summary.genes << " genes\n";
        for (const std::string& line : TableCountLines(summary, SIZE_MAX)) out << line << "\n";
        PrintRemarks(out, "Warnings", summary.warnings);
    }

    // The table's problems read as a run's error message does; the paths' as they are. A
    // volume cut short, among a run's own checks, is left to the database's own check below,
    // which says it beside blastdbcheck's finding.
    std::vector<std::string> paths = found.paths;
    paths.erase(std::remove(paths.begin(), paths.end(), DatabaseSizeProblem(settings)),
                paths.end());
    std::vector<std::string> problems;
    for (const std::string& problem : found.table) problems.push_back(DisplayMessage(problem));
    problems.insert(problems.end(), paths.begin(), paths.end());
    // The database's contents, when it was found: a run reads only what its searches touch.
    const std::string databaseCaption =
        std::string(SettingOf(&RunSettings::BlastDataLib).caption) + ":";
    if (std::none_of(paths.begin(), paths.end(), [&](const std::string& problem) {
            return problem.compare(0, databaseCaption.size(), databaseCaption) == 0;
        })) {
        CheckDatabaseFiles(settings, out, problems);
    }
    if (problems.empty()) {
        out << "A run can start.\n";
        return kExitOk;
    }
    out << "A run cannot start:\n";
    for (const std::string& problem : problems) out << "  " << problem << "\n";
    return kExitFailure;
}

}  // namespace

extern const Command kCheckCommand;
const Command kCheckCommand = {
    "check",
    "check the table and the paths of a run without searching",
    "Usage: pembrask-cli check [common options]\n"
    "\n"
    "Makes every check a run makes before it touches an output file, and searches nothing:\n"
    "reads the probe table and says how its lines end, how many probes and genes it holds,\n"
    "how many duplicates and \"***\" lines it drops, which lines it skips and why, and which\n"
    "probes hold ambiguity codes; then checks that the output folders can be written, that\n"
    "\"Blast Location\" is a program in a folder that can be written, and that \"Blast\n"
    "Database\" names a database that exists. Then reads the database's index and checks\n"
    "that its files have the sizes it gives them, and runs BLAST+ blastdbcheck on it when\n"
    "that is installed (beside \"Blast Location\" or on PATH); says so when it is not. A\n"
    "damaged database is a problem like the others.\n"
    "\n"
    "Exit status: 0 when a run could start, 1 when it could not, 2 on a wrong command line.\n",
    RunCheck,
};

}  // namespace pembrask::cli
