/*
 * Reads .nin fields in order from a string held by reference, so that string must stay unchanged
 * while a cursor reads it. Also loads whole database files and lists the paths a database name may
 * resolve to.
 */
#include "DatabaseIndexCursor.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace blastall {

bool DatabaseIndexCursor::uint32(uint32_t& v) {
    if (pos_ + 4 > b_.size()) return false;
    v = 0;
    // Big-endian: bytes 00 00 01 02 give 258.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b_[pos_ + i]);
    pos_ += 4;
    return true;
}

bool DatabaseIndexCursor::uint64LittleEndian(uint64_t& v) {
    if (pos_ + 8 > b_.size()) return false;
    v = 0;
    // Read from the last byte down, so bytes 02 01 00 00 00 00 00 00 give 258.
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b_[pos_ + i]);
    pos_ += 8;
    return true;
}

bool DatabaseIndexCursor::text(std::string& s) {
    uint32_t n = 0;
    if (!uint32(n) || pos_ + n > b_.size()) return false;
    s = b_.substr(pos_, n);
    pos_ += n;
    const auto end = s.find('\0');
    if (end != std::string::npos) s.resize(end);
    return true;
}

bool DatabaseIndexCursor::skip(size_t n) {
    if (pos_ + n > b_.size()) return false;
    pos_ += n;
    return true;
}

bool readDatabaseFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

std::vector<std::string> databaseCandidates(const std::string& database) {
    std::vector<std::string> out{database};
    const char* env = std::getenv("BLASTDB");
    // An absolute or empty name is tried only as given. With BLASTDB "/a::/b" and name nt, the
    // paths are nt, /a/nt and /b/nt; empty entries are skipped.
    if (env && !database.empty() && database[0] != '/') {
        std::stringstream dirs(env);
        std::string dir;
        while (std::getline(dirs, dir, ':'))
            if (!dir.empty()) out.push_back(dir + "/" + database);
    }
    return out;
}

}  // namespace blastall
