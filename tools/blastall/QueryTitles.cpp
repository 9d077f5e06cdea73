/*
 * Extracts the title line of each FASTA record in a query text, trimmed of spaces, tabs and
 * carriage returns at either end; fromFile reads a whole file and hands its text to fromText.
 */
#include "QueryTitles.h"

#include <fstream>
#include <sstream>

namespace blastall {

std::vector<std::string> QueryTitles::fromText(const std::string& text) {
    std::vector<std::string> titles;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return titles;
    if (text[first] != '>') return {std::string()};
    size_t pos = first;
    while (pos != std::string::npos && pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line =
            text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const size_t lead = line.find_first_not_of(" \t");
        titles.push_back(lead == std::string::npos ? std::string() : line.substr(lead));
        // The next record starts at the next '>' that opens a line.
        pos = end;
        // Steps from line end to line end until a line opens with '>': for ">a\nACGT\n>b" pos goes
        // from the newline after "a", past "ACGT", to the '>' of "b", and becomes npos when no
        // such line remains.
        while (pos != std::string::npos) {
            ++pos;
            if (pos < text.size() && text[pos] == '>') break;
            pos = text.find('\n', pos);
        }
    }
    return titles;
}

bool QueryTitles::fromFile(const std::string& path, std::vector<std::string>& titles) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    titles = fromText(s.str());
    return true;
}

}  // namespace blastall
