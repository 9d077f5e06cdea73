#include "genedb/BlastDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/Errors.h"
#include "genedb/DatabaseSwap.h"
#include "genedb/Fasta.h"
#include "process/ChildProcess.h"

namespace fs = std::filesystem;

namespace pembrask::genedb {

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t pos = 0;
    while (pos <= folders.size()) {
        size_t colon = folders.find(':', pos);
        if (colon == std::string::npos) colon = folders.size();
        // An empty entry of PATH is the current folder.
        std::string folder = folders.substr(pos, colon - pos);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + '/' + name;
        std::error_code ignored;
        if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate, ignored)) {
            return candidate;
        }
        pos = colon + 1;
    }
    return "";
}

bool MakeBlastDatabase(const std::vector<GeneRecord>& records, const std::string& outPath,
                       const std::string& makeblastdb, std::string& error) {
    const fs::path out(outPath);
    const std::string name = out.filename().string();
    fs::path folder = out.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = DisplayMessage(CannotCreateFile(folder.string(), code.value()).what());
        return false;
    }

    // makeblastdb writes into a folder of its own beside the database, under the database's
    // own name (its files name each other), and the database is put in place only once it has
    // succeeded, in one step: a failure leaves the old database as it was, and a search reads
    // the old one or the new one (DatabaseSwap.h). Builds that an earlier, killed makedb left
    // go first.
    RemoveAbandonedBuilds(folder.string());
    DatabaseBuild build(folder.string(), name);
    if (!build.Valid()) {
        error = build.Error();
        return false;
    }
    const fs::path building = build.Path();

    std::string fasta;
    for (const GeneRecord& record : records)
        AppendFastaRecord(fasta, record.title, record.sequence);

    // makeblastdb splits -in at blanks, so the file gets a blank-free name and makeblastdb
    // runs in the folder, where that name alone finds it.
    const std::string temporary = (building / "genes.fasta").string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = DisplayMessage(CannotCreateFile(temporary, errno).what());
        return false;
    }
    const bool written = WriteAll(fd, fasta);
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        error = DisplayMessage(CannotCreateFile(temporary, written ? errno : writeError).what());
        return false;
    }

    const ChildResult result = RunChild(
        makeblastdb, {"-dbtype", "nucl", "-in", "genes.fasta", "-out", name, "-title", name},
        building.string(), 0);
    ::unlink(temporary.c_str());
    if (!result.started) {
        error = "cannot start " + makeblastdb + ": " + SystemErrorText(result.startError);
    } else if (!result.exited || result.exitStatus != 0) {
        error = "makeblastdb failed (" + result.Describe() + ")";
    } else {
        build.PutInPlace(error);
    }
    return error.empty();
}

}  // namespace pembrask::genedb
