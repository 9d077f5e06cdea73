#include "DatabaseHeader.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace blastall {

namespace {

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

// Index files store their integers big-endian, except the total length (see parseIndex).
class IndexCursor {
public:
    explicit IndexCursor(const std::string& b) : b_(b) {}

    bool uint32(uint32_t& v) {
        if (pos_ + 4 > b_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b_[pos_ + i]);
        pos_ += 4;
        return true;
    }

    bool uint64LittleEndian(uint64_t& v) {
        if (pos_ + 8 > b_.size()) return false;
        v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b_[pos_ + i]);
        pos_ += 8;
        return true;
    }

    bool text(std::string& s) {
        uint32_t n = 0;
        if (!uint32(n) || pos_ + n > b_.size()) return false;
        s = b_.substr(pos_, n);
        pos_ += n;
        // The date is padded with NUL bytes to a multiple of 8.
        const auto end = s.find('\0');
        if (end != std::string::npos) s.resize(end);
        return true;
    }

private:
    const std::string& b_;
    size_t pos_ = 0;
};

std::vector<std::string> candidates(const std::string& database) {
    std::vector<std::string> out{database};
    const char* env = std::getenv("BLASTDB");
    if (env && !database.empty() && database[0] != '/') {
        std::stringstream dirs(env);
        std::string dir;
        while (std::getline(dirs, dir, ':'))
            if (!dir.empty()) out.push_back(dir + "/" + database);
    }
    return out;
}

bool parseAlias(const std::string& bytes, DatabaseSummary& summary) {
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "TITLE ") == 0) {
            summary.title = line.substr(6);
            while (!summary.title.empty() &&
                   (summary.title.back() == '\r' || summary.title.back() == ' '))
                summary.title.pop_back();
            return true;
        }
    }
    return false;
}

}  // namespace

bool DatabaseHeader::parseIndex(const std::string& bytes, DatabaseSummary& summary) {
    IndexCursor c(bytes);
    uint32_t version = 0, type = 0, volume = 0, oids = 0;
    std::string title, lmdb, date;
    uint64_t letters = 0;
    if (!c.uint32(version) || (version != 4 && version != 5) || !c.uint32(type)) return false;
    if (version == 5 && !c.uint32(volume)) return false;
    if (!c.text(title) || (version == 5 && !c.text(lmdb)) || !c.text(date)) return false;
    if (!c.uint32(oids) || !c.uint64LittleEndian(letters)) return false;
    summary.title = title;
    summary.date = date;
    return true;
}

void DatabaseHeader::describe(const std::string& database, DatabaseSummary& summary) {
    summary.title = database;
    std::string bytes;
    for (const std::string& base : candidates(database)) {
        if (readFile(base + ".nin", bytes)) {
            parseIndex(bytes, summary);
            return;
        }
        if (readFile(base + ".nal", bytes)) {
            parseAlias(bytes, summary);
            return;
        }
    }
}

}  // namespace blastall
