#include "base/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/Errors.h"

namespace pembrask {

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputFile::Create(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw CannotCreateFile(path, errno);
}

void OutputFile::OpenToAppend(const std::string& path, int64_t keepBytes) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) throw CannotOpenFile(path, errno);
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
