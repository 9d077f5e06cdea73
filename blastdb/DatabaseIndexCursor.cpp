/*
 * Reads the fields of a .nin buffer in order, moving pos_ past each one, so the calls must follow
 * the file's field order. Also loads whole files, and lists the paths blastn would try for a
 * database name.
 */
#include "blastdb/DatabaseIndexCursor.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pembrask::blastdb {

// Big-endian: bytes 00 00 01 02 give 258.
bool DatabaseIndexCursor::ReadUInt32(uint32_t& v) {
    if (pos_ + 4 > bytes_.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_ + i]);
    pos_ += 4;
    return true;
}

// The byte at the lowest address is the least significant, so the loop starts from the last of the
// eight.
bool DatabaseIndexCursor::ReadUInt64LittleEndian(uint64_t& v) {
    if (pos_ + 8 > bytes_.size()) return false;
    v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_ + i]);
    pos_ += 8;
    return true;
}

bool DatabaseIndexCursor::ReadText(std::string& s) {
    uint32_t n = 0;
    if (!ReadUInt32(n) || pos_ + n > bytes_.size()) return false;
    s = bytes_.substr(pos_, n);
    pos_ += n;
    // Cuts the text at its first NUL, which drops padding.
    const auto end = s.find('\0');
    if (end != std::string::npos) s.resize(end);
    return true;
}

bool ReadDatabaseFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

// An absolute name is only tried as given. With BLASTDB="/a::/b", the name "nt" gives nt, /a/nt
// and /b/nt; empty entries are skipped.
std::vector<std::string> DatabaseCandidates(const std::string& database) {
    std::vector<std::string> out{database};
    const char* env = std::getenv("BLASTDB");
    if (env && !database.empty() && database[0] != '/') {
        std::stringstream dirs(env);
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            if (!dir.empty()) out.push_back(dir + "/" + database);
        }
    }
    return out;
}

}  // namespace pembrask::blastdb
