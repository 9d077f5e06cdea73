// Cutting the report of a search of several probes into one part per probe.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pipeline/judging/ReportSplitter.h"

using namespace pembrask;

namespace {

// One query's report as Pembrask's blastall writes it: header, hits, footer.
std::string Part(const std::string& title, const std::string& hits, bool footer = true) {
    // The header carries the query's title after "Query= ". Leaving the footer off gives either a
    // part of a legacy report, where one footer follows only the last part, or a part cut short
    // when nothing whole follows it.
    std::string text =
        "BLASTN 2.2.26 [BLAST+ 2.12.0+]\n\n\nReference: Altschul\n\nQuery= " + title +
        "\n         (50 letters)\n\nDatabase: N315 \n" +
        "           2,563 sequences; 2,350,302 total letters\n\n" + hits;
    if (footer) text += "  Database: N315\n  Number of letters in database: 2,350,302\n";
    return text;
}

// The summary line starts with "BLASTN 2" just as a header does. The first case expects only two
// parts, so that line must not begin a new part.
const std::string kHit =
    "\n\n\n                                                                 Score    E\n"
    "Sequences producing significant alignments:                      (bits) Value\n\n"
    "BLASTN 2 looks like a program line but is a hit's summary line     99   1e-21\n\n"
    ">N315_0001 N315_0001 hypothetical protein\n          Length = 1362\n\n"
    " Score = 99.6 bits (50), Expect = 1e-21\n";

// A part that is not whole gets " (cut)" added to its title, so one vector comparison checks both
// each title and each part's wholeness.
std::vector<std::string> Titles(const std::vector<ReportPart>& parts) {
    std::vector<std::string> titles;
    for (const ReportPart& part : parts) {
        titles.push_back(std::string(part.title) + (part.whole ? "" : " (cut)"));
    }
    return titles;
}

// The expected titles hold only the first word after "Query=", as "line_5 extra words" gives
// "line_5". A report cut inside a header yields no part for it, and noise before the first header
// yields no part of its own.
TEST(ReportSplitter, PartsByTitleAndWhetherEachIsWhole) {
    const std::string hits = " ***** No hits found ******\n\n";
    struct Case {
        const char* name;
        std::string report;
        std::vector<std::string> titles;
    } cases[] = {
        {"a footer after every part",
         Part("line_2", kHit) + Part("line_5 extra words", hits),
         {"line_2", "line_5"}},
        {"legacy: one footer after the last part",
         Part("line_2", kHit, false) + Part("line_3", hits, false) + Part("line_4", hits),
         {"line_2", "line_3", "line_4"}},
        {"cut short in the last part",
         Part("line_2", hits) + Part("line_3", kHit, false),
         {"line_2", "line_3 (cut)"}},
        {"cut short in the header",
         Part("line_2", hits) + "BLASTN 2.2.26 [BLAST+ 2.12.0+]\n\n",
         {"line_2"}},
        {"noise before the first part", "blastn: warning\n" + Part("line_7", hits), {"line_7"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Titles(SplitReport(c.report)), c.titles) << c.name;
    }
}

// Each part's text must equal exactly the string Part built, so a part runs from its own header
// through its own footer.
TEST(ReportSplitter, EachPartIsItsQuerysWholeReport) {
    const std::string first = Part("line_2", kHit), second = Part("line_3", kHit);
    const std::string report = first + second;
    const auto parts = WholePartsByTitle(SplitReport(report));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.at("line_2"), first);
    EXPECT_EQ(parts.at("line_3"), second);
    // A second part of one title does not replace the first; a part cut short is not taken.
    const std::string twice =
        first + Part("line_2", " ***** No hits found ******\n\n") + Part("line_9", kHit, false);
    // The second "line_2" part is dropped in favour of the first, and "line_9", having no footer,
    // is cut and so left out of the map.
    const auto once = WholePartsByTitle(SplitReport(twice));
    EXPECT_EQ(once.at("line_2"), first);
    EXPECT_EQ(once.count("line_9"), 0u);
}

TEST(ReportSplitter, ARealLegacyMultiQueryReport) {
    // The file is read in binary so its line endings stay as written and the summed part sizes can
    // be compared with the report's own size.
    std::ifstream in(
        std::string(PEMBRASK_TEST_DATA) + "/legacy-blast/blastx-2.2.20-multi-query.txt",
        std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string report = text.str();
    const std::vector<ReportPart> parts = SplitReport(report);
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(parts[0].title, "gi|6273291|gb|AF191665.1|AF191665");
    EXPECT_EQ(parts[6].title, "gi|6273284|gb|AF191658.1|AF191658");
    for (const ReportPart& part : parts) EXPECT_TRUE(part.whole) << part.title;
    // The parts cover the report without a gap.
    size_t covered = 0;
    // Summing every part's length and matching the report's length checks that the seven whole
    // parts leave no byte of the file outside them.
    for (const ReportPart& part : parts) covered += part.text.size();
    EXPECT_EQ(covered, report.size());
}

}  // namespace
