/*
 * Creates a uniquely named reports folder in the temporary folder, holds an exclusive flock on it
 * while the object lives, and removes it at destruction; RemoveAbandonedReportsFolders deletes
 * this user's prefixed folders whose lock it can still take.
 */
#include "pipeline/run/ReportsFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "base/Errors.h"

namespace pembrask {

namespace {

constexpr const char* kPrefix = "pembrask-reports-";

}  // namespace

ReportsFolder::ReportsFolder(const std::string& temporaryFolder) {
    // mkdtemp replaces the six X's in place, so pattern then holds the created folder's path.
    std::string pattern = temporaryFolder + "/" + kPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error_ = SystemErrorText(errno);
        return;
    }
    path_ = pattern;
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be locked is removed again, since any unlocked prefixed folder counts
    // as abandoned.
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        error_ = SystemErrorText(errno);
        if (lock_ >= 0) ::close(lock_);
        lock_ = -1;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

ReportsFolder::~ReportsFolder() {
    // lock_ is -1 when construction failed, and then there is no folder to remove.
    if (lock_ < 0) return;
    // Removed while still held, so that no other window takes it for one left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    ::close(lock_);
}

int RemoveAbandonedReportsFolders(const std::string& temporaryFolder) {
    std::error_code failed;
    std::vector<std::filesystem::path> candidates;
    // If the temporary folder cannot be read, failed is set, nothing is listed, and 0 is returned.
    for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder, failed)) {
        if (entry.path().filename().string().rfind(kPrefix, 0) == 0) {
            candidates.push_back(entry.path());
        }
    }
    int removed = 0;
    for (const std::filesystem::path& path : candidates) {
        // O_NOFOLLOW makes open fail on a prefixed symbolic link, so it is skipped.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // Another user's are theirs to clear; a window at work holds its own.
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace pembrask
