#include "QueryFile.h"

#include <fstream>
#include <sstream>

namespace blastall {

namespace {

// The title of the record whose '>' is at `at`: the rest of the line, trimmed.
std::string TitleAt(const std::string& text, size_t at) {
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    const size_t lead = line.find_first_not_of(" \t");
    return lead == std::string::npos ? std::string() : line.substr(lead);
}

}  // namespace

std::vector<QueryRecord> QueryFile::Split(const std::string& text) {
    std::vector<QueryRecord> records;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return records;
    if (text[first] != '>') return {QueryRecord{std::string(), text}};
    size_t start = first;
    while (start < text.size()) {
        // The next record starts at the next '>' that opens a line.
        size_t next = text.find("\n>", start);
        next = next == std::string::npos ? text.size() : next + 1;
        records.push_back({TitleAt(text, start), text.substr(start, next - start)});
        start = next;
    }
    return records;
}

bool QueryFile::Read(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

}  // namespace blastall
