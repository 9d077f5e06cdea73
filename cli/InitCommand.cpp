// pembrask-cli init: a workspace folder in which every default setting resolves.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "base/Fingerprint.h"
#include "cli/Cli.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/search/DatabaseFiles.h"
#include "settings/SettingsStore.h"

namespace pembrask::cli {

namespace {

namespace fs = std::filesystem;

// Where Debian's ragout-examples keeps the genome the example's gene calls were made on.
constexpr const char* kExampleGenome =
    "/usr/share/doc/ragout/examples/S.Aureus/references/N315.fasta.gz";

// This program: in bin/ of an installed copy, in cli/ of a build. Beside that folder lie
// share/pembrask/ and libexec/pembrask/, staged so in the build as they are installed.
fs::path ProgramPath() {
    std::error_code failed;
    const fs::path self = fs::read_symlink("/proc/self/exe", failed);
    return failed ? fs::path("pembrask-cli") : self;
}
fs::path ProgramFolder() {
    return ProgramPath().parent_path();
}

// The blastall layer names itself in its help; a file that holds these words is a build of
// Pembrask's own, which init may bring up to date.
constexpr const char* kLayerMark = "the legacy nucleotide search command line, run by BLAST+";

// What init wrote into a workspace, so that a later init knows a file it may bring up to date
// from one the user changed: for each file the fingerprint of its bytes as init left them,
// and for the example database its identity (DatabaseFiles). Kept in DIR/.pembrask-init, one
// "FINGERPRINT<TAB>PATH" line each.
class InitRecord {
public:
    explicit InitRecord(const fs::path& dir) : path_((dir / ".pembrask-init").string()) {
        std::string text;
        if (!ReadFileBytes(path_, text)) return;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos) entries_[line.substr(tab + 1)] = line.substr(0, tab);
        }
    }
    std::string Of(const std::string& file) const {
        const auto found = entries_.find(file);
        return found == entries_.end() ? "" : found->second;
    }
    void Set(const std::string& file, const std::string& fingerprint) {
        entries_[file] = fingerprint;
    }
    bool Save() const {
        std::string text;
        for (const auto& [file, fingerprint] : entries_) text += fingerprint + "\t" + file + "\n";
        return ReplaceFileBytes(path_, text);
    }

private:
    std::string path_;
    std::map<std::string, std::string> entries_;
};

// What init leaves in the workspace, and what it kept of the user's.
struct Placing {
    const fs::path& dir;
    InitRecord record;
    std::vector<std::string> kept;  // paths in the workspace
    std::string error;
};

// Writes bytes to `to` through a temporary file, so that a blastall being run from the
// workspace is never half written, with the permissions of `from`.
bool Write(const fs::path& from, const fs::path& to, const std::string& bytes,
           std::string& error) {
    const fs::path temporary = to.string() + ".part";
    std::error_code failed;
    if (!WriteFileBytes(temporary.string(), bytes)) {
        error = DisplayMessage(CannotCreateFile(temporary.string(), errno).what());
        return false;
    }
    fs::permissions(temporary, fs::status(from).permissions(), failed);
    fs::rename(temporary, to, failed);
    if (failed) error = "cannot replace \"" + FullPath(to.string()) + "\": " + failed.message();
    return !failed;
}

// Puts the file `from` at the workspace path `file`: written when missing, left when it holds
// the same bytes, brought up to date when it is as an earlier init left it (or an earlier
// build of the blastall layer), and else kept as the user's and named.
bool Place(const fs::path& from, const std::string& file, Placing& placing) {
    const fs::path to = placing.dir / file;
    std::string bytes, existing;
    if (!ReadFileBytes(from.string(), bytes)) {
        placing.error = DisplayMessage(CannotOpenFile(from.string(), errno).what());
        return false;
    }
    const bool there = ReadFileBytes(to.string(), existing);
    if (there && existing != bytes) {
        const bool initsOwn = placing.record.Of(file) == Fingerprint(existing);
        const bool layer = existing.find(kLayerMark) != std::string::npos &&
                           bytes.find(kLayerMark) != std::string::npos;
        if (!initsOwn && !layer) {
            placing.kept.push_back(file);
            return true;
        }
    }
    if ((!there || existing != bytes) && !Write(from, to, bytes, placing.error)) return false;
    placing.record.Set(file, Fingerprint(bytes));
    return true;
}

// The files of the example database in a folder: N315.* and its build folders' files, by
// their path from the folder.
std::map<std::string, std::string> DatabaseTree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code failed;
    for (fs::recursive_directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string relative = it->path().lexically_relative(folder).string();
        const bool ours = relative.rfind("N315.", 0) == 0 || relative.rfind(".N315.", 0) == 0;
        if (!ours) continue;
        std::string bytes;
        if (it->is_regular_file() && ReadFileBytes(it->path().string(), bytes)) {
            files[relative] = std::move(bytes);
        }
    }
    return files;
}

// The example database from an installed copy's: copied when the workspace has none or the
// one an earlier init copied, unless it is the same already.
bool CopyDatabase(const fs::path& shipped, Placing& placing) {
    const fs::path db = placing.dir / "db";
    const std::map<std::string, std::string> wanted = DatabaseTree(shipped);
    if (DatabaseTree(db) == wanted) return true;
    std::error_code failed;
    for (const auto& [relative, old] : DatabaseTree(db)) fs::remove(db / relative, failed);
    for (const fs::directory_entry& entry : fs::directory_iterator(db, failed)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".N315.", 0) == 0) fs::remove_all(entry.path(), failed);
    }
    for (const auto& [relative, bytes] : wanted) {
        fs::create_directories((db / relative).parent_path(), failed);
        if (!Write(shipped / relative, db / relative, bytes, placing.error)) return false;
    }
    return true;
}

int Ready(const fs::path& dir, Placing& placing, std::ostream& out) {
    if (!placing.record.Save()) {
        out << "Note: what init wrote could not be noted in "
            << FullPath((dir / ".pembrask-init").string())
            << ", so a later init will keep every file it finds changed\n";
    }
    for (const std::string& file : placing.kept) {
        out << "Kept " << file << ": it differs from what init would write, and init did not "
               "write it so (your own, or changed since); remove it and run init again to have "
               "init's\n";
    }
    out << "Workspace ready: " << FullPath(dir.string()) << "\n"
        << "  pembrask.ini (its settings), BLAST/blastall, db/N315, Example/N315_Example.txt, "
           "Outputs/"
        << (fs::exists(dir / "Manual.pdf") ? ", Manual.pdf" : "") << "\n"
        << "Run 'pembrask' or 'pembrask-cli run' in it.\n";
    return kExitOk;
}

int RunInit(const CommonOptions& /*options*/, const std::vector<std::string>& args,
            std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        PrintError(err, "init: give the folder to make (see 'pembrask-cli init --help')");
        return kExitUsage;
    }
    const fs::path dir = args[0];
    const fs::path share = ProgramFolder() / ".." / "share" / "pembrask";
    const fs::path layer = ProgramFolder() / ".." / "libexec" / "pembrask" / "blastall";

    std::error_code failed;
    for (const char* sub : {"BLAST", "db", "Example", "Outputs"}) {
        fs::create_directories(dir / sub, failed);
        if (failed) {
            PrintError(err, "init: cannot make \"" + FullPath((dir / sub).string()) +
                                "\": " + failed.message());
            return kExitFailure;
        }
    }
    Placing placing{dir, InitRecord(dir), {}, {}};
    const std::pair<fs::path, std::string> copies[] = {
        {layer, "BLAST/blastall"},
        {share / "N315_Example.txt", "Example/N315_Example.txt"},
    };
    for (const auto& [from, file] : copies) {
        if (!Place(from, file, placing)) {
            PrintError(err, "init: " + placing.error);
            return kExitFailure;
        }
    }
    // The workspace's own settings, which go before the user's store in this folder: every
    // setting at its default until changed. A file there already holds the user's settings.
    {
        const fs::path settings = dir / kWorkspaceSettingsFile;
        const std::string text = NewWorkspaceSettingsText();
        std::string existing;
        if (!ReadFileBytes(settings.string(), existing)) {
            if (!WriteFileBytes(settings.string(), text)) {
                PrintError(err, "init: " + DisplayMessage(CannotCreateFile(settings.string(),
                                                                           errno).what()));
                return kExitFailure;
            }
        } else if (existing != text) {
            placing.kept.push_back(kWorkspaceSettingsFile);
        }
    }
    // The manual that "Help > Manual (pdf)" opens; a build without the window has none.
    if (fs::exists(share / "Manual.pdf") && !Place(share / "Manual.pdf", "Manual.pdf", placing)) {
        PrintError(err, "init: " + placing.error);
        return kExitFailure;
    }

    // The example database is init's to make again only while it is the one init made.
    const std::string database = (dir / "db" / "N315").string();
    const bool there = DatabaseExists(database);
    if (there && DatabaseFiles(database).Identity() != placing.record.Of("db/N315")) {
        placing.kept.push_back("db/N315");
        return Ready(dir, placing, out);
    }
    // An installed copy brings it ready made (share/pembrask/db).
    const fs::path shipped = share / "db";
    if (DatabaseExists((shipped / "N315").string())) {
        if (!CopyDatabase(shipped, placing)) {
            PrintError(err, "init: " + placing.error);
            return kExitFailure;
        }
        placing.record.Set("db/N315", DatabaseFiles(database).Identity());
        return Ready(dir, placing, out);
    }
    // A build makes it from the genome, again only when the gene calls or this program are
    // newer.
    const fs::path genes = share / "N315_genes.gff3";
    const fs::path index = dir / "db" / "N315.nal";
    const bool current = there && fs::exists(index) &&
                         fs::last_write_time(index) >= fs::last_write_time(genes, failed) &&
                         fs::last_write_time(index) >= fs::last_write_time(ProgramPath(), failed);
    if (!current) {
        if (::access(kExampleGenome, R_OK) != 0) {
            PrintError(err, std::string("init: the example's genome ") + kExampleGenome +
                                " is missing: install the Debian package ragout-examples, or "
                                "build your own database with 'pembrask-cli makedb'");
            return kExitFailure;
        }
        std::ostringstream quiet;
        const int status = RunCli({"makedb", "--genome", kExampleGenome, "--gff", genes.string(),
                                   "--out", database},
                                  quiet, err);
        if (status != kExitOk) return status;
        placing.record.Set("db/N315", DatabaseFiles(database).Identity());
    }
    return Ready(dir, placing, out);
}

}  // namespace

extern const Command kInitCommand;
const Command kInitCommand = {
    "init",
    "make a workspace in which every default setting resolves",
    "Usage: pembrask-cli init DIR\n"
    "\n"
    "Makes the folder DIR (if needed) with what the default settings name, so that the\n"
    "window and 'pembrask-cli run' work in it at once:\n"
    "  pembrask.ini                 the workspace's settings: started in DIR, the window\n"
    "                               and pembrask-cli use them, not your settings store;\n"
    "                               every setting at its default until you change it\n"
    "  BLAST/blastall               Pembrask's blastall layer over BLAST+ blastn\n"
    "  db/N315                      the example database, one record per gene of\n"
    "                               Staphylococcus aureus N315 (an installed copy brings\n"
    "                               it; a build makes it from ragout-examples' genome)\n"
    "  Example/N315_Example.txt     the example probe table\n"
    "  Outputs/                     where the passed and failed files go\n"
    "  Manual.pdf                   the manual\n"
    "Safe to run again: only what is missing or out of date is redone, and a file you\n"
    "changed (or put there yourself) is kept and named, never overwritten; init notes what\n"
    "it wrote in DIR/.pembrask-init to tell them apart. For your own organism, add a\n"
    "database with 'pembrask-cli makedb' and point the workspace's settings at it.\n"
    "\n"
    "Exit status: 0 when the workspace is ready, 1 when something could not be made.\n",
    RunInit,
};

}  // namespace pembrask::cli
