#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pembrask::blastdb {

// Reads the fields of a BLAST database index file (.nin) in order. Index files store their
// integers big-endian, except the total length, which is little-endian. Every read says false
// when the bytes run out.
class DatabaseIndexCursor {
public:
    explicit DatabaseIndexCursor(const std::string& bytes) : bytes_(bytes) {}

    bool ReadUInt32(uint32_t& v);
    bool ReadUInt64LittleEndian(uint64_t& v);
    // A length-prefixed text; the date is padded with NUL bytes, which are dropped.
    bool ReadText(std::string& s);

private:
    const std::string& bytes_;
    size_t pos_ = 0;
};

// The whole file, or false when it cannot be read.
bool ReadDatabaseFile(const std::string& path, std::string& bytes);

// Where blastn looks for a database given as `database`: as given, then in each folder of
// $BLASTDB when the name is relative.
std::vector<std::string> DatabaseCandidates(const std::string& database);

}  // namespace pembrask::blastdb
