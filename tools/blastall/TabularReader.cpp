/*
 * Parses blastn's tab-separated output in the column order kFormat names. Parse splits off twelve
 * tab-ended fields, takes the rest of the line as the subject title, and converts the query id and
 * the counts. Read groups consecutive rows of one query and passes each group to the handler. It
 * keeps a bitmap of queries already handed over, so a query whose rows appear in two separate runs
 * is rejected.
 */
#include "TabularReader.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace blastall {

const char* const TabularReader::kFormat =
    "6 qseqid slen qstart qend sstart send nident length gaps score qseq sseq stitle";

namespace {

constexpr size_t kFieldsBeforeTitle = 12;

bool ToInteger(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be taken by strtoll with nothing left over and no overflow; "12x" and ""
    // both fail.
    return *end == '\0' && errno == 0;
}

}  // namespace

std::string TabularReader::QueryId(size_t n) {
    return "q" + std::to_string(n);
}

bool TabularReader::Parse(const std::string& line, TabularRow& row) {
    std::string fields[kFieldsBeforeTitle];
    size_t pos = 0;
    for (std::string& f : fields) {
        const size_t tab = line.find('\t', pos);
        if (tab == std::string::npos) return false;
        f = line.substr(pos, tab - pos);
        pos = tab + 1;
    }
    row.title = line.substr(pos);
    // Only the title can end in a carriage return left by CRLF line endings, so only it is
    // trimmed.
    if (!row.title.empty() && row.title.back() == '\r') row.title.pop_back();

    int64_t query = 0;
    if (fields[0].size() < 2 || fields[0][0] != 'q' || !ToInteger(fields[0].substr(1), query) ||
        query < 0) {
        return false;
    }
    row.query = static_cast<size_t>(query);
    Hsp& h = row.hsp;
    if (!ToInteger(fields[1], row.subjectLength) || !ToInteger(fields[2], h.queryFrom) ||
        !ToInteger(fields[3], h.queryTo) || !ToInteger(fields[4], h.hitFrom) ||
        !ToInteger(fields[5], h.hitTo) || !ToInteger(fields[6], h.identities) ||
        !ToInteger(fields[7], h.alignLength) || !ToInteger(fields[8], h.gaps) ||
        !ToInteger(fields[9], h.score)) {
        return false;
    }
    // A subject range read backwards, such as 500 to 451, marks the minus strand.
    h.minusStrand = h.hitFrom > h.hitTo;
    h.querySeq = std::move(fields[10]);
    h.hitSeq = std::move(fields[11]);
    // The two aligned rows must match each other and the reported alignment length, or the line is
    // rejected.
    return h.querySeq.size() == h.hitSeq.size() &&
           static_cast<int64_t>(h.querySeq.size()) == h.alignLength;
}

void TabularReader::Read(std::istream& in, const QueryHandler& onQuery) {
    std::vector<TabularRow> rows;
    std::vector<bool> seen;
    std::string line;
    const auto flush = [&] {
        if (rows.empty()) return;
        const size_t query = rows.front().query;
        if (query < seen.size() && seen[query]) {
            throw std::runtime_error("blastn's rows of one query are not together");
        }
        if (query >= seen.size()) seen.resize(query + 1, false);
        seen[query] = true;
        onQuery(query, rows);
        rows.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        TabularRow row;
        if (!Parse(line, row)) {
            throw std::runtime_error("blastn wrote a line that is not an alignment: " +
                                     line.substr(0, 80));
        }
        if (!rows.empty() && rows.front().query != row.query) flush();
        rows.push_back(std::move(row));
    }
    flush();
}

}  // namespace blastall
