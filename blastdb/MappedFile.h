#pragma once

#include <cstddef>
#include <string>

namespace pembrask::blastdb {

// A file mapped read-only into memory, unmapped when this goes out of scope. The database
// readers map their files rather than read them: a search touches a few places of each.
class MappedFile {
public:
    // Throws std::runtime_error when the file cannot be opened or mapped; an empty file maps
    // to no bytes.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    void* mapping_ = nullptr;
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace pembrask::blastdb
