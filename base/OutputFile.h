#pragma once

// An output file written line by line, straight to the file (no buffer to lose), which tells
// when a write fails instead of dropping the line. While open it holds the file's advisory
// lock (flock), so that a second run into the same file is refused instead of mixing lines.

#include <string>

namespace pembrask {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates the file, or empties an existing one. Throws "Cannot create file ...", also
    // for a named pipe or a device (never waiting for a pipe's reader): a run's lines must
    // end up in a file.
    void Create(const std::string& path);
    // Opens the file as Create does and takes its lock, but leaves what it holds: a run that
    // ends before its first line keeps the last run's file. Empty() then empties it.
    void Claim(const std::string& path);
    void Empty();
    // Closes a claimed file that was never emptied, and removes it when the claim made it.
    void Release();
    // Opens an existing file to add to its end, cut back to keepBytes first (a resumed run
    // drops a line that its journal does not vouch for). Throws "Cannot open file ...", also
    // for a pipe or a device.
    void OpenToAppend(const std::string& path, int64_t keepBytes);
    // Waits until everything written is on the disk. Throws an Error when it cannot be.
    void Sync();
    // Writes all bytes. Throws an Error naming the file and the system's reason.
    void Write(const char* data, size_t size);
    void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
    // Closes the file; throws when the system reports that data could not be written.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
    bool madeByClaim_ = false;
};

}  // namespace pembrask
