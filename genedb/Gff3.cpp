/*
 * Parses GFF3 text line by line into GffFeature records, sets aside with a reason the lines it
 * cannot use, and stops at the sequence section. Each feature line is split into columns; the
 * column count, positions, strand and locus_tag are checked in that order, and the first failure
 * files the line under malformed instead of features. ParseAttributes fills attributes, id and
 * parents from column 9. It runs DecodeGffEscapes only after splitting, so escaped separators stay
 * inside values.
 */
#include "genedb/Gff3.h"

#include <algorithm>

#include "base/Ascii.h"

namespace pembrask::genedb {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only spaces and tabs are trimmed.
std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// Empty pieces are kept: "a;;b" gives three pieces and "a;" gives "a" and "", so callers skip
// empty pieces themselves.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t pos = 0;
    for (;;) {
        const size_t next = text.find(separator, pos);
        // npos as the count takes the rest of the text.
        pieces.push_back(text.substr(pos, next == std::string::npos ? next : next - pos));
        if (next == std::string::npos) return pieces;
        pos = next + 1;
    }
}

// A position: decimal digits only, at least 1. Eighteen digits keep it inside int64_t.
bool ParsePosition(const std::string& text, int64_t& value) {
    // Leading zeros count toward the eighteen digits, so "007" is 7. "0" passes the digit loop but
    // fails the final test.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1;
}

void ParseAttributes(const std::string& column, GffFeature& feature) {
    for (const std::string& piece : Split(column, ';')) {
        const std::string pair = Trim(piece);
        const size_t equals = pair.find('=');
        // A piece without '=' or with nothing before it is dropped without a note.
        if (pair.empty() || equals == std::string::npos || equals == 0) continue;
        const std::string name = DecodeGffEscapes(Trim(pair.substr(0, equals)));
        const std::string raw = Trim(pair.substr(equals + 1));
        // Split before decoding: an escaped comma (%2C) belongs to the value.
        if (name == "Parent") {
            for (const std::string& parent : Split(raw, ',')) {
                if (!parent.empty()) feature.parents.push_back(DecodeGffEscapes(parent));
            }
        }
        // The whole decoded value is still stored, so the Parent attribute itself keeps its
        // commas. With a repeated ID, id keeps the last value while attributes holds both.
        std::string value = DecodeGffEscapes(raw);
        if (name == "ID") feature.id = value;
        feature.attributes.emplace_back(name, std::move(value));
    }
}

}  // namespace

const std::string& GffFeature::Value(const std::string& name) const {
    // The static empty string lets the method return a reference when the attribute is absent;
    // when a name repeats, the first attribute wins.
    static const std::string kNone;
    for (const auto& [attribute, value] : attributes) {
        if (attribute == name) return value;
    }
    return kNone;
}

std::string DecodeGffEscapes(const std::string& text) {
    // Text without '%' comes back unchanged.
    if (text.find('%') == std::string::npos) return text;
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the '%': "%2C" at the very end decodes, but "%2" stays as it
        // is.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            // Skipping the two digits means a decoded '%' (from "%25") is not read again as the
            // start of an escape.
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

GffFile ParseGff3(const std::string& text) {
    GffFile file;
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        // Lines are counted from 1, blank and comment lines included, so the numbers match the
        // file.
        ++lineNumber;
        std::string line = text.substr(pos, end - pos);
        const size_t next = end + 1;
        // A CRLF file loses its '\r' here, before it could reach column 9 or the strand.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        // The sequences follow "##FASTA"; some writers start them with a title at once.
        if (line.compare(0, 7, "##FASTA") == 0 || (!line.empty() && line[0] == '>')) {
            file.hasFasta = true;
            // With a '>' line the section begins at that line itself; after "##FASTA" it begins on
            // the next line. fastaLine follows the same choice, and nothing from there on is read
            // as features.
            const size_t sectionStart = line[0] == '>' ? pos : next;
            file.fastaLine = line[0] == '>' ? lineNumber : lineNumber + 1;
            // A "##FASTA" on the last line sets hasFasta but leaves fasta empty.
            if (sectionStart < text.size()) file.fasta = text.substr(sectionStart);
            break;
        }
        pos = next;
        // Other '#' lines, directives included, and whitespace-only lines are passed over without
        // a note.
        if (line.empty() || line[0] == '#' || Trim(line).empty()) continue;

        const std::vector<std::string> columns = Split(line, '\t');
        // More than nine columns are accepted; only the first nine are read.
        if (columns.size() < 9) {
            file.malformed.push_back({lineNumber, std::to_string(columns.size()) +
                                                      " tab-separated columns, where a feature "
                                                      "line has 9"});
            continue;
        }
        GffFeature feature;
        feature.line = lineNumber;
        // A start above the end passes here; Genome::Cut is where such a range is refused.
        if (!ParsePosition(columns[3], feature.start) || !ParsePosition(columns[4], feature.end)) {
            file.malformed.push_back(
                {lineNumber, "start '" + columns[3] + "' or end '" + columns[4] +
                                 "' is not a position (a whole number from 1)"});
            continue;
        }
        // A gene is read along its strand: '?' (unknown) or anything else gives no way to.
        if (columns[6] != "+" && columns[6] != "-" && columns[6] != ".") {
            file.malformed.push_back(
                {lineNumber, "strand '" + columns[6] + "' is not '+', '-' or '.'"});
            continue;
        }
        // seqid and type are unescaped, but the strand column is used raw.
        feature.seqid = DecodeGffEscapes(columns[0]);
        feature.type = DecodeGffEscapes(columns[2]);
        feature.strand = columns[6][0];
        ParseAttributes(columns[8], feature);
        // A blank locus_tag would silently hand the gene's name to its ID.
        const auto blankLocus = std::find_if(
            feature.attributes.begin(), feature.attributes.end(), [](const auto& attribute) {
                return attribute.first == "locus_tag" && IsBlankText(attribute.second);
            });
        // A blank locus_tag costs the whole line, not just the attribute.
        if (blankLocus != feature.attributes.end()) {
            file.malformed.push_back({lineNumber, "its locus_tag is blank"});
            continue;
        }
        file.features.push_back(std::move(feature));
    }
    return file;
}

}  // namespace pembrask::genedb
