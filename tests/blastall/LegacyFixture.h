#pragma once

#include <string>
#include <vector>

// A real legacy report from tests/data/legacy-blast, cut into the parts our writer makes:
// definition-line blocks, score lines and alignment blocks, each kept as the exact lines.
struct FixtureAlignment {
    std::string scoreLine, identitiesLine, strandLine;
    std::vector<std::string> blockLines;  // from the first line of spaces to the last Sbjct line
    long long queryStart = 0, queryEnd = 0, subjectStart = 0, subjectEnd = 0;
    bool minus = false;
    std::string querySeq, subjectSeq;  // the block rows joined
};

struct FixtureHit {
    std::vector<std::string> definitionLines;  // the ">" line and its continuation lines
    std::string lengthLine;
    std::vector<FixtureAlignment> alignments;
};

struct LegacyFixture {
    std::vector<std::string> lines;  // line ends removed, trailing spaces kept
    std::vector<FixtureHit> hits;

    static LegacyFixture Load(const std::string& fileName);

    // Index of the first line equal to `line`, or -1.
    int Find(const std::string& line) const;
};
