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

// Opens the file for writing with the flags given, without waiting for a reader, and
// refuses what is not a file: a named pipe would hold the run until something read it, and a
// device would take the lines and keep none. `verb` says what was tried ("create", "open").
int OpenFileOnly(const std::string& path, int flags, const char* verb) {
    const std::string cannot = std::string("Cannot ") + verb + " file \"" + FullPath(path) + "\"";
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    const int error = errno;
    struct stat info {};
    const bool found = fd >= 0 ? ::fstat(fd, &info) == 0 : ::stat(path.c_str(), &info) == 0;
    if (found && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        const bool pipe = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
        throw Error(cannot + ": it is a " + (pipe ? "pipe" : "device") + ", not a file");
    }
    if (fd < 0) throw Error(cannot + ". " + SystemErrorText(error));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Takes the file's advisory lock, so that no two runs write one file at once. Throws, the
// descriptor closed, when another holds the lock.
void LockOrThrow(int& fd, const std::string& path) {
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
    Claim(path);
    Empty();
}

void OutputFile::Claim(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    struct stat info {};
    madeByClaim_ = ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
    // Emptied only once locked: a file another run is writing is left alone.
    fd_ = OpenFileOnly(path, O_WRONLY | O_CREAT, "create");
    LockOrThrow(fd_, path);
}

void OutputFile::Empty() {
    madeByClaim_ = false;
    if (::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw CannotCreateFile(path_, error);
    }
}

void OutputFile::Release() {
    if (fd_ < 0) return;
    // Removed while still locked, so that no other run can have begun writing it.
    if (madeByClaim_) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    madeByClaim_ = false;
}

void OutputFile::OpenToAppend(const std::string& path, int64_t keepBytes) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    madeByClaim_ = false;
    fd_ = OpenFileOnly(path, O_WRONLY | O_APPEND, "open");
    LockOrThrow(fd_, path);
    if (::ftruncate(fd_, keepBytes) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw Error("Cannot write to \"" + FullPath(path) + "\". " + SystemErrorText(error));
    }
}

void OutputFile::Sync() {
    // A file system that cannot sync (EINVAL) has nothing to wait for.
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
