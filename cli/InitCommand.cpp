// pembrask-cli init: a workspace folder in which every default setting resolves.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "cli/Cli.h"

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

// Copies a file unless the target already holds the same bytes, through a temporary file,
// so that a blastall being run from the workspace is never half written.
bool Refresh(const fs::path& from, const fs::path& to, std::string& error) {
    std::string bytes, existing;
    if (!ReadFileBytes(from.string(), bytes)) {
        error = DisplayMessage(CannotOpenFile(from.string(), errno).what());
        return false;
    }
    if (ReadFileBytes(to.string(), existing) && existing == bytes) return true;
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

int Ready(const fs::path& dir, std::ostream& out) {
    out << "Workspace ready: " << FullPath(dir.string()) << "\n"
        << "  BLAST/blastall, db/N315, Example/N315_Example.txt, Outputs/"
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
    std::string error;
    const std::pair<fs::path, fs::path> copies[] = {
        {layer, dir / "BLAST" / "blastall"},
        {share / "N315_Example.txt", dir / "Example" / "N315_Example.txt"},
    };
    for (const auto& [from, to] : copies) {
        if (!Refresh(from, to, error)) {
            PrintError(err, "init: " + error);
            return kExitFailure;
        }
    }
    // The manual that "Help > Manual (pdf)" opens; a build without the window has none.
    if (fs::exists(share / "Manual.pdf") &&
        !Refresh(share / "Manual.pdf", dir / "Manual.pdf", error)) {
        PrintError(err, "init: " + error);
        return kExitFailure;
    }

    // The example database: an installed copy brings it ready made (share/pembrask/db).
    const fs::path shipped = share / "db";
    if (fs::exists(shipped / "N315.nin")) {
        for (const fs::directory_entry& file : fs::directory_iterator(shipped, failed)) {
            if (!file.is_regular_file()) continue;
            if (!Refresh(file.path(), dir / "db" / file.path().filename(), error)) {
                PrintError(err, "init: " + error);
                return kExitFailure;
            }
        }
        if (failed) {
            PrintError(err, "init: cannot read \"" + FullPath(shipped.string()) +
                                "\": " + failed.message());
            return kExitFailure;
        }
        return Ready(dir, out);
    }
    // A build makes it from the genome, again only when the gene calls or this program are
    // newer.
    const fs::path genes = share / "N315_genes.gff3";
    const fs::path index = dir / "db" / "N315.nin";
    const bool current = fs::exists(index) &&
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
                                   "--out", (dir / "db" / "N315").string()},
                                  quiet, err);
        if (status != kExitOk) return status;
    }
    return Ready(dir, out);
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
    "  BLAST/blastall               Pembrask's blastall layer over BLAST+ blastn\n"
    "  db/N315                      the example database, one record per gene of\n"
    "                               Staphylococcus aureus N315 (an installed copy brings\n"
    "                               it; a build makes it from ragout-examples' genome)\n"
    "  Example/N315_Example.txt     the example probe table\n"
    "  Outputs/                     where the passed and failed files go\n"
    "  Manual.pdf                   the manual\n"
    "Safe to run again: only what is missing or out of date is redone. For your own\n"
    "organism, add a database with 'pembrask-cli makedb' and point the settings at it.\n"
    "\n"
    "Exit status: 0 when the workspace is ready, 1 when something could not be made.\n",
    RunInit,
};

}  // namespace pembrask::cli
