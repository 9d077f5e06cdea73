#pragma once

#include <string>

namespace blastall {

// A memory file, closed when it goes out of scope. blastn reads its queries from one and
// writes its output into another: nothing is left behind on disk when this program is killed.
class MemoryFile {
public:
    // Throws SearchError when the file cannot be made.
    explicit MemoryFile(const char* name);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int Fd() const { return fd_; }
    // A path that reads the content afresh from its start.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

    // Writes `text` and rewinds to the start; throws SearchError on failure.
    void Write(const std::string& text) const;

private:
    int fd_;
};

}  // namespace blastall
