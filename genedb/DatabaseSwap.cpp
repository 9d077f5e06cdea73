#include "genedb/DatabaseSwap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "base/Errors.h"
#include "base/FileBytes.h"

namespace fs = std::filesystem;

namespace pembrask::genedb {

namespace {

constexpr const char* kBuildMark = ".makedb-";

// The build folders this process holds, for RemoveBuildsOfThisProcess.
std::mutex registryLock;
std::set<std::string>& Registry() {
    static std::set<std::string> folders;
    return folders;
}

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

// ".NAME.makedb-XXXXXX", or ".makedb-XXXXXX" of a makedb that built in such folders before.
bool IsBuildFolder(const std::string& entry) {
    return entry.size() > 1 && entry[0] == '.' && entry.find(kBuildMark) != std::string::npos;
}

// Whether an alias in the folder lists the build folder's volumes.
bool Listed(const fs::path& folder, const std::string& build) {
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
        if (entry.path().extension() != ".nal") continue;
        std::string text;
        if (ReadFileBytes(entry.path().string(), text) &&
            text.find(build + "/") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The folder's own lock (flock on the folder), held while a makedb makes a build folder, puts
// a database in place or clears away the builds of others, so that none of these meet half
// done.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// Removes the build folders no makedb holds and no alias lists, but `keep`; under the folder's
// lock.
int RemoveUnheld(const fs::path& folder, const std::string& keep) {
    int removed = 0;
    std::error_code failed;
    std::vector<std::string> candidates;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
        const std::string name = entry.path().filename().string();
        if (IsBuildFolder(name) && name != keep) candidates.push_back(name);
    }
    for (const std::string& name : candidates) {
        if (Listed(folder, name)) continue;
        const fs::path path = folder / name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Held by a makedb still at work: its lock is not to be had.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

// The volumes a build folder holds, as an alias beside it lists them: the one volume NAME, or
// those its own alias NAME.nal lists (a large database in several volumes).
std::string BuiltVolumes(const std::string& buildPath, const std::string& build,
                         const std::string& name) {
    std::string inner;
    if (!ReadFileBytes(buildPath + "/" + name + ".nal", inner)) return build + "/" + name;
    std::string volumes;
    std::istringstream lines(inner);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, volume;
        words >> key;
        if (key != "DBLIST") continue;
        while (words >> volume) volumes += (volumes.empty() ? "" : " ") + build + "/" + volume;
    }
    return volumes.empty() ? build + "/" + name : volumes;
}

}  // namespace

DatabaseBuild::DatabaseBuild(const std::string& folder, const std::string& name)
    : folder_(folder), name_(name) {
    FolderLock lock(folder_);
    std::string pattern = folder_ + "/." + name_ + kBuildMark + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error_ = DisplayMessage(CannotCreateFile(pattern, errno).what());
        return;
    }
    path_ = pattern;
    // mkdtemp makes the folder private; the database in it is to be read as a file made here
    // would be (by the lab's other users, by the nodes of a cluster).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path_.c_str(), 0777 & ~mask);
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        error_ = DisplayMessage(CannotCreateFile(path_, errno).what());
        if (lock_ >= 0) ::close(lock_);
        lock_ = -1;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        return;
    }
    std::lock_guard<std::mutex> guard(registryLock);
    Registry().insert(path_);
}

DatabaseBuild::~DatabaseBuild() {
    if (lock_ < 0) return;
    {
        std::lock_guard<std::mutex> guard(registryLock);
        Registry().erase(path_);
    }
    if (!placed_) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ::close(lock_);
}

bool DatabaseBuild::PutInPlace(std::string& error) {
    FolderLock lock(folder_);
    const std::string build = fs::path(path_).filename().string();
    const std::string alias = folder_ + "/" + name_ + ".nal";
    const std::string text =
        "TITLE " + name_ + "\nDBLIST " + BuiltVolumes(path_, build, name_) + "\n";
    // The one step: from here a search that opens the database opens the new one.
    if (!ReplaceFileBytes(alias, text)) {
        error = DisplayMessage(CannotCreateFile(alias, errno).what());
        return false;
    }
    placed_ = true;
    // The old database: volume files of its own name beside the alias, and earlier builds.
    std::error_code failed;
    std::vector<fs::path> old;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, failed)) {
        const std::string file = entry.path().filename().string();
        if (file != name_ + ".nal" && IsDatabaseFile(file, name_)) old.push_back(entry.path());
    }
    for (const fs::path& path : old) fs::remove(path, failed);
    RemoveUnheld(folder_, build);
    return true;
}

int RemoveAbandonedBuilds(const std::string& folder) {
    FolderLock lock(folder);
    return RemoveUnheld(folder, "");
}

void RemoveBuildsOfThisProcess() {
    std::lock_guard<std::mutex> guard(registryLock);
    for (const std::string& path : Registry()) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    Registry().clear();
}

}  // namespace pembrask::genedb
