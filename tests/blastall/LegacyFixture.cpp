/*
 * Loads a legacy report from the test data directory, keeps every line with any carriage return
 * removed, then walks the lines once to cut them into hits and alignments. A ">" line opens a hit
 * whose definition block runs up to the first line holding "Length = ". A " Score = " line inside
 * a hit opens an alignment and takes the next two lines as its identities and strand lines. Each
 * "Query: " row adds its letters and end coordinates, together with the Sbjct row two lines below
 * it. A database footer or "(truncated" line closes the current hit, so later rows attach to
 * nothing; Find is a linear scan over the kept lines.
 */
#include "LegacyFixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// "Query: 193000 tgttg...ctg 193023" -> start, letters, end.
void SplitRow(const std::string& line, long long& start, std::string& seq, long long& end) {
    // Both "Query: " and "Sbjct: " are seven characters long, so one cut serves both rows, and the
    // start, letters and end are then read as whitespace-separated fields.
    std::istringstream in(line.substr(7));
    in >> start >> seq >> end;
}

}  // namespace

LegacyFixture LegacyFixture::Load(const std::string& fileName) {
    std::ifstream in(std::string(PEMBRASK_TEST_DATA) + "/legacy-blast/" + fileName,
                     std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture " + fileName);
    }
    LegacyFixture f;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        f.lines.push_back(line);
    }

    FixtureHit* hit = nullptr;
    FixtureAlignment* al = nullptr;
    for (size_t i = 0; i < f.lines.size(); ++i) {
        const std::string& l = f.lines[i];
        if (StartsWith(l, ">")) {
            f.hits.emplace_back();
            hit = &f.hits.back();
            al = nullptr;
            size_t k = i;
            while (k < f.lines.size() && f.lines[k].find("Length = ") == std::string::npos) {
                hit->definitionLines.push_back(f.lines[k++]);
            }
            hit->lengthLine = k < f.lines.size() ? f.lines[k] : std::string();
            // Leaving i on the Length line lets the loop's increment step past it, so the line is
            // not examined again.
            i = k;
        } else if (hit && StartsWith(l, " Score = ")) {
            hit->alignments.emplace_back();
            al = &hit->alignments.back();
            al->scoreLine = l;
            al->identitiesLine = f.lines.at(i + 1);
            al->strandLine = f.lines.at(i + 2);
            al->minus = al->strandLine == " Strand = Plus / Minus";
        } else if (al && StartsWith(l, "Query: ")) {
            long long qs = 0, qe = 0, ss = 0, se = 0;
            std::string q, s;
            SplitRow(l, qs, q, qe);
            SplitRow(f.lines.at(i + 2), ss, s, se);
            if (al->querySeq.empty()) {
                al->queryStart = qs;
                al->subjectStart = ss;
            } else {
                // A blank line between blocks reproduces the empty line the report prints between
                // one Sbjct row and the next block, so blockLines stays the exact printed text.
                al->blockLines.push_back("");
            }
            al->queryEnd = qe;
            al->subjectEnd = se;
            al->querySeq += q;
            al->subjectSeq += s;
            al->blockLines.insert(al->blockLines.end(),
                                  {f.lines[i - 1], l, f.lines[i + 1], f.lines[i + 2]});
            i += 2;
        } else if (StartsWith(l, "  Database:") || StartsWith(l, "(truncated")) {
            hit = nullptr;
            al = nullptr;
        }
    }
    return f;
}

int LegacyFixture::Find(const std::string& line) const {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
