// The run report: its text made safe, its numbers worked out from the records, its page
// whole and self-contained. The page's scripts are run in a browser by browser-test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/Embedded.h"
#include "report/HtmlText.h"
#include "report/RunFigures.h"
#include "report/RunReport.h"

using namespace pembrask;
using namespace pembrask::report;

namespace {

ProbeRecord Probe(int32_t line, const std::string& gene, ProbeOutcome outcome,
                  Verdict verdict = Verdict::None, Reason reason = Reason::None, int32_t qs = 0,
                  int32_t qe = 0) {
    ProbeRecord record;
    record.line = line;
    record.id = "p" + std::to_string(line);
    record.gene = gene;
    record.sequence = std::string(10, 'A');
    record.outcome = outcome;
    record.verdict = verdict;
    record.reason = reason;
    record.rejectedQueryStart = qs;
    record.rejectedQueryEnd = qe;
    if (outcome == ProbeOutcome::Skipped) record.skipReason = "the sequence is empty";
    return record;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// --- Text from outside ---------------------------------------------------------------------

TEST(ReportTextTest, HtmlAndJsonEscaping) {
    struct Case {
        std::string text, html, json;
    };
    const std::string R = "\xef\xbf\xbd";  // U+FFFD
    const std::vector<Case> cases = {
        {"dnaA", "dnaA", "\"dnaA\""},
        {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;", "\"\\u003cb\\u003e\\u0026\\\"'\""},
        {"</script><!--", "&lt;/script&gt;&lt;!--", "\"\\u003c/script\\u003e\\u003c!--\""},
        {"a\\b\tc\nd", "a\\b\tc\nd", "\"a\\\\b\\tc\\nd\""},
        // UTF-8 stays as the table holds it, in 2, 3 and 4 bytes.
        {"g\xc3\xa8ne", "g\xc3\xa8ne", "\"g\xc3\xa8ne\""},
        {"\xe2\x88\x86lac \xf0\x9f\xa7\xac", "\xe2\x88\x86lac \xf0\x9f\xa7\xac",
         "\"\xe2\x88\x86lac \xf0\x9f\xa7\xac\""},
        // A byte that is no part of well-formed UTF-8 shows as U+FFFD, one for each byte: a
        // Latin-1 letter, a character cut short at the end, an overlong "/", a surrogate and
        // a lead byte beyond U+10FFFF.
        {"caf\xe9", "caf" + R, "\"caf" + R + "\""},
        {"ab\xc3", "ab" + R, "\"ab" + R + "\""},
        {"\xc0\xaf", R + R, "\"" + R + R + "\""},
        {"\xed\xa0\x80x", R + R + R + "x", "\"" + R + R + R + "x\""},
        {"\xf5\x80\x80\x80", R + R + R + R, "\"" + R + R + R + R + "\""},
        // Control characters are no text: C0, DEL and C1 (as a byte or as UTF-8).
        {std::string("x\x01y\rz\x7f", 6), "x" + R + "y" + R + "z" + R,
         "\"x\\u0001y\\u000dz\\u007f\""},
        {"a\xc2\x85" "b\x85", "a" + R + "b" + R, "\"a" + R + "b" + R + "\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlText(c.text), c.html) << c.text;
        EXPECT_EQ(JsonText(c.text), c.json) << c.text;
    }
}

// --- The numbers -----------------------------------------------------------------------------

TEST(RunFiguresTest, CountsProbesStatusesAndGenes) {
    const std::vector<ProbeRecord> records = {
        Probe(2, "geneA", ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Score),
        Probe(3, "geneA", ProbeOutcome::Passed, Verdict::Passed),
        Probe(4, "geneA", ProbeOutcome::NotTested),  // the gene was done before
        Probe(5, "geneB", ProbeOutcome::Failed, Verdict::FailedSensitivity, Reason::Condition),
        Probe(6, "geneB", ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Length),
        Probe(7, "geneC", ProbeOutcome::Skipped),
        Probe(8, "geneD", ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Score),
        Probe(9, "geneD", ProbeOutcome::NotTested),                 // stopped before its turn
        Probe(10, "geneE", ProbeOutcome::Failed),                   // no alignment judged
        Probe(11, "geneF", ProbeOutcome::Failed, Verdict::Failed),  // unreadable report
    };
    const RunFigures figures = FiguresOf(records);
    EXPECT_EQ(figures.probesPassed, 1);
    EXPECT_EQ(figures.probesFailed, 6);
    EXPECT_EQ(figures.probesNotTested, 2);
    EXPECT_EQ(figures.linesSkipped, 1);
    EXPECT_EQ(figures.genes, 5);  // geneC has only a skipped line
    EXPECT_EQ(figures.genesWithPass, 1);

    // Every verdict's status in a fixed order, zeros included, then the groups that occur.
    std::vector<std::pair<std::string, int32_t>> statuses;
    for (const StatusCount& s : figures.statuses) statuses.emplace_back(s.status, s.count);
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"Passed", 1},
        {"Failed Sensitivity: Condition", 1},
        {"Failed Sensitivity: Score", 0},
        {"Failed Sensitivity: Target", 0},
        {"Failed Specificity: Condition", 0},
        {"Failed Specificity: Score", 2},
        {"Failed Specificity: Length", 1},
        {"Failed", 1},
        {"Failed: no alignment judged", 1},
        {"Not tested", 2},
        {"Skipped", 1},
    };
    EXPECT_EQ(statuses, expected);

    // Genes without a passed probe, in table order: failed, or not checked to their end.
    ASSERT_EQ(figures.genesWithoutPass.size(), 4u);
    EXPECT_EQ(figures.genesWithoutPass[0].gene, "geneB");
    EXPECT_EQ(figures.genesWithoutPass[0].probes, 2);
    EXPECT_EQ(figures.genesWithoutPass[0].notTested, 0);
    EXPECT_EQ(figures.genesWithoutPass[0].lastStatus, "Failed Specificity: Length");
    EXPECT_EQ(figures.genesWithoutPass[1].gene, "geneD");
    EXPECT_EQ(figures.genesWithoutPass[1].notTested, 1);
    EXPECT_EQ(figures.genesWithoutPass[2].gene, "geneE");
    EXPECT_EQ(figures.genesWithoutPass[3].gene, "geneF");
}

TEST(RunFiguresTest, RejectingAlignmentsAlongTheProbeAndTheirLengths) {
    std::vector<ProbeRecord> records = {
        Probe(2, "g1", ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Score, 3, 5),
        Probe(3, "g2", ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Length, 4, 6),
        Probe(4, "g3", ProbeOutcome::Failed, Verdict::FailedSensitivity, Reason::Score, 1, 2),
        // Coordinates past the probe's end count at its last position.
        Probe(5, "g4", ProbeOutcome::Failed, Verdict::FailedSensitivity, Reason::Score, 9, 14),
        // A rejection without a recorded span (a resumed run) is counted apart.
        Probe(6, "g5", ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Score),
        // Neither a passed probe nor an unreadable report is a rejecting alignment.
        Probe(7, "g6", ProbeOutcome::Passed, Verdict::Passed, Reason::None, 1, 10),
        Probe(8, "g7", ProbeOutcome::Failed, Verdict::Failed, Reason::None, 1, 10),
    };
    records[1].sequence = "ACGTAC";  // a shorter probe: the axis is the longest one's
    const RejectionFigures r = FiguresOf(records).rejections;
    EXPECT_EQ(r.positions, 10);
    EXPECT_EQ(r.withSpan, 4);
    EXPECT_EQ(r.withoutSpan, 1);
    EXPECT_EQ(r.specificityCover, (std::vector<int32_t>{0, 0, 1, 2, 2, 1, 0, 0, 0, 0}));
    EXPECT_EQ(r.sensitivityCover, (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(r.specificityLengths, (std::vector<int32_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.sensitivityLengths, (std::vector<int32_t>{0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
}

// --- The page --------------------------------------------------------------------------------

class ReportPageTest : public ::testing::Test {
protected:
    ReportPageTest() {
        settings = DefaultSettings();
        contents.settings = &settings;
        contents.records = &records;
        contents.passedGenes = 1;
        contents.failedGenes = 2;
        contents.loopsDone = 3;
        contents.folder = "/home/lab/my probes";
        contents.writtenAt = "2026-12-13 14:38";
    }
    RunSettings settings;
    std::vector<ProbeRecord> records = {
        Probe(2, "geneA", ProbeOutcome::Passed, Verdict::Passed),
        Probe(3, "geneB", ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Score, 2, 9),
    };
    ReportContents contents;
};

TEST_F(ReportPageTest, TextFromTheTableAndTheSettingsCannotBecomeMarkup) {
    const std::string hostile = "<img src=x onerror=alert(1)></script><script>alert(2)//";
    records[0].gene = hostile;
    records[1].gene = hostile + "g\xc3\xa8ne";
    records[1].id = "\"'><b>";
    records[1].hitSummary = "</SCRIPT>";
    settings.InputFilename = "tables/<i>probes</i>.txt";
    settings.ClusterOptions = "--comment=</style>";
    contents.end.kind = RunEndKind::Failed;
    contents.end.error = "Cannot open file \"<x>\"";
    const std::string page = ReportHtml(contents);

    // Only the page's own elements: three scripts (data, Chart.js, the page's), one style.
    EXPECT_EQ(Occurrences(page, "<script"), 3u);
    EXPECT_EQ(Occurrences(page, "</script>"), 3u);
    EXPECT_EQ(Occurrences(page, "</SCRIPT"), 0u);
    EXPECT_EQ(Occurrences(page, "<img"), 0u);
    EXPECT_EQ(Occurrences(page, "<i>"), 0u);
    EXPECT_EQ(Occurrences(page, "</style>"), 1u);
    // Shown as text where the page names them.
    EXPECT_NE(page.find("<td>&lt;img src=x onerror=alert(1)&gt;&lt;/script&gt;&lt;script&gt;"
                        "alert(2)//g\xc3\xa8ne</td>"),
              std::string::npos);
    EXPECT_NE(page.find("tables/&lt;i&gt;probes&lt;/i&gt;.txt"), std::string::npos);
    EXPECT_NE(page.find("Failed: Cannot open file &quot;&lt;x&gt;&quot;"), std::string::npos);
    EXPECT_NE(page.find("--comment=&lt;/style&gt;"), std::string::npos);
}

TEST_F(ReportPageTest, SaysHowTheRunEndedWithItsCounts) {
    struct Case {
        RunEndKind kind;
        int32_t genesLeft;
        std::string shown;
    };
    for (const Case& c : std::vector<Case>{
             {RunEndKind::Completed, 0,
              "class=\"ended-Completed\">Finished: every gene was checked to its end<"},
             {RunEndKind::Stopped, 4,
              "class=\"ended-Stopped\">Stopped: 4 genes were not checked to the end<"},
             {RunEndKind::Stopped, 1,
              "class=\"ended-Stopped\">Stopped: 1 gene was not checked to the end<"},
         }) {
        contents.end.kind = c.kind;
        contents.genesLeft = c.genesLeft;
        const std::string page = ReportHtml(contents);
        EXPECT_NE(page.find(c.shown), std::string::npos) << c.shown;
        EXPECT_NE(page.find("<span id=\"genes-passed\">1</span> passed, <span "
                            "id=\"genes-failed\">2</span> failed"),
                  std::string::npos);
        EXPECT_NE(page.find("<span id=\"probes-passed\">1</span> passed, <span "
                            "id=\"probes-failed\">1</span> failed"),
                  std::string::npos);
        EXPECT_NE(page.find("<td>Failed Specificity: Score</td><td class=\"num\">1</td>"),
                  std::string::npos);
    }
}

TEST_F(ReportPageTest, NeedsNothingFromOutside) {
    const std::string page = ReportHtml(contents);
    EXPECT_EQ(Occurrences(page, " src="), 0u);
    EXPECT_EQ(Occurrences(page, " href="), 0u);
    EXPECT_EQ(Occurrences(page, "<link"), 0u);
    EXPECT_EQ(Occurrences(page, "@import"), 0u);
    // The chart library and the page's script are in it whole.
    EXPECT_NE(page.find(std::string(ChartLibrary())), std::string::npos);
    EXPECT_NE(page.find(std::string(PageScript())), std::string::npos);
    EXPECT_NE(ChartLibrary().find("Chart.js v3."), std::string::npos);
}

TEST_F(ReportPageTest, SettingsAreListedWithTheChangedOnesMarked) {
    settings.SpecProbePos = 40;
    settings.SensitivityStrand = 2;
    const std::string page = ReportHtml(contents);
    EXPECT_NE(page.find("<tr class=\"changed\"><td>"), std::string::npos);
    EXPECT_NE(page.find("<td>Specificity/Probe Pos</td><td>40</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>Efficiency/Strand</td><td>2 (Minus / Minus)</td>"), std::string::npos);
    EXPECT_EQ(Occurrences(page, "<tr class=\"changed\">"), 2u);
    EXPECT_EQ(Occurrences(page, "<td>Specificity/"), 5u);
}

TEST(ReportPathTest, TheReportLiesBesideThePassedProbeFile) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Outputs/OutputPassed.txt", "Outputs/OutputPassed.report.html"},
        {"OutputPassed", "OutputPassed.report.html"},
        {"out.d/passed", "out.d/passed.report.html"},
        {"/tmp/a.b.tsv", "/tmp/a.b.report.html"},
    };
    for (const auto& [passed, report] : cases) EXPECT_EQ(ReportBeside(passed), report);
}

}  // namespace
