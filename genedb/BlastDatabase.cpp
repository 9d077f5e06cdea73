#include "genedb/BlastDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/Errors.h"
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

namespace {

// Whether a file name is one of the database NAME's: NAME.nXX (volume, index, alias, LMDB
// and taxonomy files) or NAME.NN.nXX (a volume of a large database).
bool IsDatabaseFile(const std::string& file, const std::string& name) {
    if (file.compare(0, name.size() + 1, name + ".") != 0) return false;
    std::string rest = file.substr(name.size() + 1);
    if (rest.size() > 3 && rest[0] >= '0' && rest[0] <= '9') {
        const size_t dot = rest.find('.');
        if (dot == std::string::npos) return false;
        for (size_t i = 0; i < dot; ++i) {
            if (rest[i] < '0' || rest[i] > '9') return false;
        }
        rest = rest.substr(dot + 1);
    }
    return rest.size() == 3 && rest[0] == 'n' && rest[1] >= 'a' && rest[1] <= 'z' &&
           rest[2] >= 'a' && rest[2] <= 'z';
}

// Moves the database files made in the folder `built` into `folder`, over the files of the
// same names, and then removes the files of the old database that the new one has not
// replaced (an alias left there would still be read first). False with the reason in error.
bool ReplaceDatabase(const fs::path& built, const fs::path& folder, const std::string& name,
                     std::string& error) {
    std::error_code code;
    std::vector<std::string> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(built, code)) {
        const std::string file = entry.path().filename().string();
        if (IsDatabaseFile(file, name)) made.push_back(file);
    }
    if (code || made.empty()) {
        error = "makeblastdb wrote no database files for " + name;
        return false;
    }
    for (const std::string& file : made) {
        if (::rename((built / file).c_str(), (folder / file).c_str()) != 0) {
            error = DisplayMessage(CannotCreateFile((folder / file).string(), errno).what());
            return false;
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
        const std::string file = entry.path().filename().string();
        if (IsDatabaseFile(file, name) && std::find(made.begin(), made.end(), file) == made.end()) {
            fs::remove(entry.path(), code);
        }
    }
    return true;
}

}  // namespace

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
    // own name (its files name each other), and the files are moved over an older database
    // only once it has succeeded: a failure leaves the old database as it was.
    std::string pattern = (folder / ".makedb-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = DisplayMessage(CannotCreateFile(pattern, errno).what());
        return false;
    }
    const fs::path building = pattern;
    const auto cleanUp = [&building] {
        std::error_code ignored;
        fs::remove_all(building, ignored);
    };

    std::string fasta;
    for (const GeneRecord& record : records)
        AppendFastaRecord(fasta, record.title, record.sequence);

    // makeblastdb splits -in at blanks, so the file gets a blank-free name and makeblastdb
    // runs in the folder, where that name alone finds it.
    const std::string temporary = (building / "genes.fasta").string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = DisplayMessage(CannotCreateFile(temporary, errno).what());
        cleanUp();
        return false;
    }
    const bool written = WriteAll(fd, fasta);
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        error = DisplayMessage(CannotCreateFile(temporary, written ? errno : writeError).what());
        cleanUp();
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
        ReplaceDatabase(building, folder, name, error);
    }
    cleanUp();
    return error.empty();
}

}  // namespace pembrask::genedb
