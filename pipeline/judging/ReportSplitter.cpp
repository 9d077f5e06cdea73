#include "pipeline/judging/ReportSplitter.h"

namespace pembrask {

namespace {

// "BLASTN 2.2.26 [...]" at the start of a line: a word of capitals beginning with BLAST, a
// blank, then a digit.
bool IsProgramLine(std::string_view text, size_t at) {
    if (text.compare(at, 5, "BLAST") != 0) return false;
    size_t i = at + 5;
    while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z') ++i;
    return i + 1 < text.size() && text[i] == ' ' && text[i + 1] >= '0' && text[i + 1] <= '9';
}

// Where the next occurrence of a needle lies at or after a position. The positions asked
// for only grow, so the whole split reads the report a bounded number of times.
class NextOf {
public:
    NextOf(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
    size_t From(size_t at) {
        if (!found_ || (next_ != std::string_view::npos && next_ < at)) {
            next_ = text_.find(needle_, at);
            found_ = true;
        }
        return next_;
    }

private:
    std::string_view text_, needle_;
    size_t next_ = std::string_view::npos;
    bool found_ = false;
};

// A program line opens a part only when the part names its query before any hit: a hit's
// summary line could, in principle, begin like a program line.
bool OpensPart(std::string_view text, size_t at, NextOf& query, NextOf& hit) {
    if (!IsProgramLine(text, at)) return false;
    const size_t q = query.From(at);
    if (q == std::string_view::npos) return false;
    const size_t h = hit.From(at);
    return h == std::string_view::npos || h > q;
}

std::string_view QueryTitle(std::string_view part) {
    size_t at = part.find("\nQuery=");
    if (at == std::string_view::npos) return {};
    at += 7;
    while (at < part.size() && (part[at] == ' ' || part[at] == '\t')) ++at;
    size_t end = at;
    while (end < part.size() && static_cast<unsigned char>(part[end]) > ' ') ++end;
    return part.substr(at, end - at);
}

}  // namespace

std::vector<ReportPart> SplitReport(std::string_view report) {
    std::vector<size_t> starts;
    NextOf query(report, "\nQuery="), hit(report, "\n>");
    for (size_t at = 0; at < report.size();) {
        if (OpensPart(report, at, query, hit)) starts.push_back(at);
        const size_t next = report.find('\n', at);
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    std::vector<ReportPart> parts;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : report.size();
        ReportPart part;
        part.text = report.substr(starts[i], end - starts[i]);
        part.title = QueryTitle(part.text);
        // The footer starts with "  Database: " on a line of its own, after the hits.
        part.whole =
            i + 1 < starts.size() || part.text.find("\n  Database: ") != std::string_view::npos;
        parts.push_back(part);
    }
    return parts;
}

bool IsWholeReport(std::string_view report) {
    const std::vector<ReportPart> parts = SplitReport(report);
    return !parts.empty() && parts.back().whole;
}

std::unordered_map<std::string_view, std::string_view> WholePartsByTitle(
    const std::vector<ReportPart>& parts) {
    std::unordered_map<std::string_view, std::string_view> byTitle;
    for (const ReportPart& part : parts) {
        if (part.whole && !part.title.empty()) byTitle.emplace(part.title, part.text);
    }
    return byTitle;
}

}  // namespace pembrask
