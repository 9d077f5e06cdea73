/*
 * Builds the separate pieces of a legacy blastn report from hits, their definitions and their
 * alignments: thousands commas, word wrap, e-values, score and identity lines, ">" definition
 * lines, one-line summaries and 60-column alignment blocks. Every function returns text and
 * changes nothing, except MaskQuery, which rewrites an alignment's query letters and identity
 * count in place so that the lines built from it afterwards show the masked residues.
 * DefinitionLines and AlignmentBlocks share one layout rule: the sequence column sits NumberWidth
 * + 8 characters in, so a hit's wrapped title lines up with its alignment letters.
 */
#include "LegacyFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace blastall::legacy {

namespace {

// Each block holds at most 60 alignment columns; the last block of an alignment takes whatever
// remains.
constexpr int64_t kBlockColumns = 60;

std::string Format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

std::string Format(const char* fmt, long long v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Counts decimal digits of the absolute value, so 0 gives 1 and 1234 gives 4.
int Digits(int64_t n) {
    int d = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++d;
    return d;
}

std::string PadRight(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

std::string WithCommas(int64_t n) {
    std::string s = std::to_string(n);
    // Numbers up to 10,000 stay bare: 10000 prints "10000" but 10001 prints "10,001". Every
    // negative number also stays bare. Commas are inserted from the right, so "1234567" becomes
    // "1234,567" and then "1,234,567".
    if (n <= 10000) return s;
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) {
        s.insert(static_cast<size_t>(i), ",");
    }
    return s;
}

std::vector<std::string> Wrap(const std::string& text, const std::string& firstPrefix,
                              size_t firstWidth, const std::string& indent, size_t width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    bool first = true;
    size_t room = firstWidth;
    bool empty = true;
    while (words >> word) {
        // A word only breaks the line when the line already holds text, so a word longer than the
        // room still lands on an empty line of its own. After the first line the room is width
        // minus the indent, and at least 1.
        if (!empty && line.size() + 1 + word.size() > room) {
            lines.push_back((first ? firstPrefix : indent) + line);
            first = false;
            room = width > indent.size() ? width - indent.size() : 1;
            line.clear();
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    // The last line is always pushed, so text with no words yields one line holding only the
    // prefix. Callers may therefore use back() on the result.
    lines.push_back((first ? firstPrefix : indent) + line);
    return lines;
}

std::string Evalue(double e) {
    if (e < 1.0e-180) return "0.0";
    if (e < 1.0e-99) return Format("%2.0e", e).substr(1);  // "1e-146" is printed "e-146"
    // For example, 3.2e-18 gives "3e-18". Values from 0.0009 up to 0.001 fall to the next case and
    // print as "0.001".
    if (e < 0.0009) return Format("%3.0e", e);
    if (e < 0.1) return Format("%4.3f", e);
    if (e < 1.0) return Format("%3.2f", e);
    if (e < 10.0) return Format("%2.1f", e);
    // Values of 10 and more are right-aligned in five characters, so 10 gives "   10".
    return Format("%5.0f", e);
}

std::string ScoreLine(const Hsp& h) {
    std::string bits;
    // Up to 99.9 bits the score shows one decimal. Up to 9999 the cast truncates to a whole
    // number, so 123.9 prints "123". Above that it uses exponent form.
    if (h.bitScore <= 99.9) {
        bits = Format("%4.1f", h.bitScore);
    } else if (h.bitScore <= 9999) {
        bits = Format("%4lld", static_cast<long long>(h.bitScore));
    } else {
        bits = Format("%4.3e", h.bitScore);
    }
    return " Score = " + bits + " bits (" + std::to_string(h.score) +
           "), Expect = " + Evalue(h.evalue);
}

std::string IdentitiesLine(const Hsp& h) {
    // Legacy truncates the percentages: 18/19 is 94%, not 95%.
    const int64_t len = h.alignLength > 0 ? h.alignLength : 1;
    std::string s = " Identities = " + std::to_string(h.identities) + "/" +
                    std::to_string(h.alignLength) + " (" +
                    std::to_string(100 * h.identities / len) + "%)";
    if (h.gaps > 0) {
        s += ", Gaps = " + std::to_string(h.gaps) + "/" + std::to_string(h.alignLength) + " (" +
             std::to_string(100 * h.gaps / len) + "%)";
    }
    return s;
}

std::string StrandLine(const Hsp& h) {
    // The query is always shown on its plus strand.
    return h.minusStrand ? " Strand = Plus / Minus" : " Strand = Plus / Plus";
}

int NumberWidth(const Hsp& h) {
    return Digits(std::max({h.queryFrom, h.queryTo, h.hitFrom, h.hitTo}));
}

std::string HitName(const Definition& d) {
    // A gnl|BL_ORD_ID| id belongs to a database built without parsed ids, so the title alone names
    // the hit. For "gi|N|rest" the gi part is dropped only when something follows the second bar:
    // "gi|123|ref|X|" becomes "ref|X|".
    if (d.id.empty() || d.id.compare(0, 14, "gnl|BL_ORD_ID|") == 0) return d.title;
    std::string id = d.id;
    if (id.compare(0, 4, "lcl|") == 0) id.erase(0, 4);
    if (id.compare(0, 3, "gi|") == 0) {
        const auto bar = id.find('|', 3);
        if (bar != std::string::npos && bar + 1 < id.size()) id.erase(0, bar + 1);
    }
    // The blank after the id stays even when there is no title, so DefinitionLines can split name
    // back into id and title.
    return d.title.empty() ? id + " " : id + " " + d.title;
}

std::vector<std::string> DefinitionLines(const Hit& hit, int width) {
    // The sequence column E = W + 8; text wraps to 2E + 45 with continuation lines
    // indented E. With parsed ids only the title counts on the first line.
    const size_t column = static_cast<size_t>(width) + 8;
    // With a number width of 4 the column is 12 and the wrap limit is 69. Wrap gets the same limit
    // for the first line, where the prefix is not counted, and for later lines, where the indent
    // is.
    const size_t limit = 2 * column + 45;
    const std::string indent(column, ' ');
    std::vector<std::string> lines;
    for (size_t i = 0; i < hit.definitions.size(); ++i) {
        const Definition& d = hit.definitions[i];
        const std::string name = HitName(d);
        std::string prefix = i == 0 ? ">" : " ";
        std::string text = name;
        // Since name is id + " " + title, the id is the leading part including its blank. For name
        // "ref|X| desc" and title "desc", the prefix becomes ">ref|X| " and only "desc" is
        // wrapped. The second and later definitions start with a blank instead of ">".
        if (name != d.title) {
            const std::string id = name.substr(0, name.size() - d.title.size());
            prefix += id;
            text = d.title;
        }
        const auto part = Wrap(text, prefix, limit, indent, limit);
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}

std::string SummaryLine(const Hit& hit) {
    std::string name = hit.definitions.empty() ? std::string() : HitName(hit.definitions.front());
    // Names over 67 characters are cut to 64 plus "..." (67 in all). PadRight then fills every
    // name to 67.
    if (name.size() > 67) name = name.substr(0, 64) + "...";
    // The hit must have at least one HSP; its first is taken as the best.
    const Hsp& best = hit.hsps.front();
    // Rounded up to 99.9 bits and truncated above, as legacy does.
    const long long bits =
        best.bitScore <= 99.9 ? std::llround(best.bitScore) : static_cast<long long>(best.bitScore);
    // Bits are right-aligned in four characters, and the e-value is padded to five.
    return PadRight(name, 67) + "  " + Format("%4lld", bits) + "   " +
           PadRight(Evalue(best.evalue), 5);
}

void MaskQuery(Hsp& h, const std::vector<std::pair<int64_t, int64_t>>& masked) {
    bool touched = false;
    // Coordinates are 1-based, so queryFrom 11 is position 10. Gaps do not advance pos: with a
    // range (10,12), the first three query letters become 'n' whatever gaps lie between them.
    int64_t pos = h.queryFrom - 1;  // 0-based position of the next query residue
    for (char& c : h.querySeq) {
        if (c == '-') continue;
        for (const auto& r : masked) {
            if (pos >= r.first && pos <= r.second) {
                c = 'n';
                touched = true;
            }
        }
        ++pos;
    }
    // Identities are recounted only when some letter changed. The count compares without case and
    // skips query gaps, so a masked 'n' opposite an 'N' in the hit still counts as identical.
    // hitSeq must be at least as long as querySeq.
    if (!touched) return;
    h.identities = 0;
    for (size_t i = 0; i < h.querySeq.size(); ++i) {
        if (h.querySeq[i] != '-' && Lower(h.querySeq[i]) == Lower(h.hitSeq[i])) ++h.identities;
    }
}

std::string AlignmentBlocks(const Hsp& h) {
    const int width = NumberWidth(h);
    // "Query: " is 7 characters, then the number padded to width, then one blank: the letters
    // start at width + 8, the column DefinitionLines indents to.
    const size_t column = static_cast<size_t>(width) + 8;
    // "Query: 1    acgt... 50": the label, the first position padded to the width, the
    // letters and the last position.
    auto appendSequenceLine = [width](std::string& out, const char* label, int64_t from,
                                      const std::string& letters, int64_t to) {
        out += label;
        const std::string digits = std::to_string(from);
        out += digits;
        if (digits.size() < static_cast<size_t>(width)) {
            out.append(static_cast<size_t>(width) - digits.size(), ' ');
        }
        out += ' ';
        out += letters;
        out += ' ';
        out += std::to_string(to);
        out += '\n';
    };

    // On the minus strand the hit coordinates count down.
    const int64_t step = h.minusStrand ? -1 : 1;
    int64_t q = h.queryFrom, s = h.hitFrom;
    const int64_t total = static_cast<int64_t>(h.querySeq.size());
    std::string out;
    // Five lines a block of up to 60 columns, each with its margin and numbers.
    out.reserve(static_cast<size_t>((total / kBlockColumns + 1) *
                                    (4 * (column + kBlockColumns + 12) + 1)));
    std::string qText, sText, match;
    for (int64_t at = 0; at < total; at += kBlockColumns) {
        const auto cols = static_cast<size_t>(std::min(kBlockColumns, total - at));
        qText.resize(cols);
        sText.resize(cols);
        match.resize(cols);
        int64_t qResidues = 0, sResidues = 0;
        for (size_t c = 0; c < cols; ++c) {
            const char qc = Lower(h.querySeq[static_cast<size_t>(at) + c]);
            const char sc = Lower(h.hitSeq[static_cast<size_t>(at) + c]);
            // Only letters advance the coordinates, so a block's end positions ignore gap columns.
            qResidues += qc != '-';
            sResidues += sc != '-';
            qText[c] = qc;
            sText[c] = sc;
            // The bar needs identical letters after lowering; two gaps never match.
            match[c] = (qc != '-' && qc == sc) ? '|' : ' ';
        }
        const int64_t qEnd = q + qResidues - 1;
        // On the minus strand, s = 100 with 60 residues gives sEnd 41; on the plus strand, q = 1
        // with 60 residues gives qEnd 60.
        const int64_t sEnd = s + step * (sResidues - 1);
        // The line above Query is blanks as wide as the margin plus the block's letters.
        out.append(column + cols, ' ');
        out += '\n';
        appendSequenceLine(out, "Query: ", q, qText, qEnd);
        out.append(column, ' ');
        out += match;
        out += '\n';
        appendSequenceLine(out, "Sbjct: ", s, sText, sEnd);
        // An empty line follows every block.
        out += '\n';
        q = qEnd + 1;
        // The next block starts one past the last residue printed, which on the minus strand is
        // sEnd - 1.
        s = sEnd + step;
    }
    return out;
}

}  // namespace blastall::legacy
