#include "base/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pembrask {

namespace {

// Closes fd keeping the errno of the failure that came before.
bool CloseAfterFailure(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
}

}  // namespace

std::string StreamProblem(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "it is a device, not a file";
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return "it is a pipe, not a file";
    return "";
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    // Without waiting for a writer: a pipe is refused below, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bytes.clear();
    struct stat info {};
    if (::fstat(fd, &info) != 0) return CloseAfterFailure(fd);
    // A device or a pipe can be endless (/dev/zero): only files and folders are read.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        errno = EINVAL;
        return CloseAfterFailure(fd);
    }
    // One allocation for the whole file instead of a string that doubles its way there.
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return CloseAfterFailure(fd);
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

namespace {

// Writes bytes to fd and closes it, flushed to the disk first when `sync`.
bool WriteAndClose(int fd, const std::string& bytes, bool sync) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return CloseAfterFailure(fd);
        }
        done += static_cast<size_t>(n);
    }
    if (sync && ::fsync(fd) != 0) return CloseAfterFailure(fd);
    return ::close(fd) == 0;
}

}  // namespace

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return WriteAndClose(fd, bytes, false);
}

bool ReplaceFileBytes(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".part";
    // A new file of this process's own: whatever lay there (a pipe, a link) is not written
    // through.
    ::unlink(temporary.c_str());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // The new file takes the old one's permissions and group: a results table or a report the
    // user made private stays private (and one shared with a group stays shared).
    struct stat old {};
    if (fd >= 0 && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Not a member of the old file's group: the new file keeps this user's group.
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    if (fd >= 0 && WriteAndClose(fd, bytes, true) &&
        ::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    const int error = errno;
    if (fd >= 0) ::unlink(temporary.c_str());
    errno = error;
    return false;
}

std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    struct stat info {};
    if (tmp && *tmp && ::stat(tmp, &info) == 0 && S_ISDIR(info.st_mode)) return tmp;
    return "/tmp";
}

}  // namespace pembrask
