#include "base/OutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Errors.h"

namespace pembrask {

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Takes the file's advisory lock, so that no two runs write one file at once; a device such
// as /dev/null is shared by nature and not locked. Throws, the descriptor closed, when another
// holds the lock.
void LockOrThrow(int& fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    const int error = errno;
    ::close(fd);
    fd = -1;
    if (error == EWOULDBLOCK) {
        throw Error("\"" + FullPath(path) +
                    "\" is being written by another run of Pembrask; wait for it to end, or "
                    "give this run other output files");
    }
    throw Error("Cannot lock \"" + FullPath(path) + "\". " + SystemErrorText(error));
}

}  // namespace

void OutputFile::Create(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    // Emptied only once locked: a file another run is writing is left alone.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw CannotCreateFile(path, errno);
    LockOrThrow(fd_, path);
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw CannotCreateFile(path, error);
    }
}

void OutputFile::OpenToAppend(const std::string& path, int64_t keepBytes) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) throw CannotOpenFile(path, errno);
    LockOrThrow(fd_, path);
    if (::ftruncate(fd_, keepBytes) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw Error("Cannot write to \"" + FullPath(path) + "\". " + SystemErrorText(error));
    }
}

void OutputFile::Sync() {
    // A device such as /dev/null has nothing to wait for (EINVAL).
    if (fd_ >= 0 && ::fsync(fd_) != 0 && errno != EINVAL) {
        throw Error("Cannot write to \"" + FullPath(path_) + "\". " + SystemErrorText(errno));
    }
}

void OutputFile::Write(const char* data, size_t size) {
    if (fd_ < 0) throw Error("Cannot write to \"" + FullPath(path_) + "\": the file is not open");
    while (size > 0) {
        ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw Error("Cannot write to \"" + FullPath(path_) + "\". " + SystemErrorText(errno));
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void OutputFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        throw Error("Cannot write to \"" + FullPath(path_) + "\". " + SystemErrorText(errno));
    }
}

}  // namespace pembrask
