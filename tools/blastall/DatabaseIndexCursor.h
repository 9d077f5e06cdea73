#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blastall {

// Reads the fields of a BLAST database index file (.nin) in order. Index files store their
// integers big-endian, except the total length, which is little-endian. Every read says false
// when the bytes run out.
class DatabaseIndexCursor {
public:
    explicit DatabaseIndexCursor(const std::string& bytes) : b_(bytes) {}

    bool uint32(uint32_t& v);
    bool uint64LittleEndian(uint64_t& v);
    // A length-prefixed text; the date is padded with NUL bytes, which are dropped.
    bool text(std::string& s);
    bool skip(size_t n);

private:
    const std::string& b_;
    size_t pos_ = 0;
};

// The whole file, or false when it cannot be read.
bool readDatabaseFile(const std::string& path, std::string& bytes);

// Where blastn looks for a database given as `database`: as given, then in each folder of
// $BLASTDB when the name is relative.
std::vector<std::string> databaseCandidates(const std::string& database);

}  // namespace blastall
