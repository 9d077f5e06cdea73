/*
 * Helpers for fuzz harnesses that turn any failed setup step into an abort with a message, so the
 * fuzzer records it as a crash instead of fuzzing on a broken setup. ScratchFolder makes a unique
 * folder when constructed and deletes its whole tree when destroyed. The file and folder helpers
 * send every failed system call through Fail.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pembrask::fuzz {

void Fail(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what.c_str());
    std::abort();
}

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one both fall back to /tmp.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pembrask-fuzz-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable copy that ends in NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) Fail(__FILE__, __LINE__, "mkdtemp: " + pattern);
    path_ = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    ::nftw(
        path_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail(__FILE__, __LINE__, path + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write cut short by a signal is retried, and a partial write moves done forward and
        // loops.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(__FILE__, __LINE__, path + ": " + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void CreateFile(const std::string& path, unsigned mode) {
    // chmod runs after creation because the umask trims the mode that open applies, and open
    // leaves an existing file's mode unchanged.
    WriteWholeFile(path, {});
    if (::chmod(path.c_str(), mode) != 0) {
        Fail(__FILE__, __LINE__, path + ": " + std::strerror(errno));
    }
}

void CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0) {
        Fail(__FILE__, __LINE__, path + ": " + std::strerror(errno));
    }
}

}  // namespace pembrask::fuzz
