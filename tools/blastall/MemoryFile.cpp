/*
 * Owns a memfd descriptor made close-on-exec: construction throws SearchError when memfd_create
 * fails, the destructor closes it, and Write stores the whole text before rewinding so that
 * readers start at offset zero.
 */
#include "MemoryFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "SearchError.h"

namespace blastall {

MemoryFile::MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) {
        throw SearchError(std::string("cannot make a memory file: ") + std::strerror(errno), 1);
    }
}

MemoryFile::~MemoryFile() {
    close(fd_);
}

void MemoryFile::Write(const std::string& text) const {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        // Retry a write cut short by a signal; any other failure throws.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            throw SearchError(
                std::string("cannot write the queries for blastn: ") + std::strerror(errno), 1);
        }
        done += static_cast<size_t>(n);
    }
    lseek(fd_, 0, SEEK_SET);
}

}  // namespace blastall
