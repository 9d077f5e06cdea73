// Whole runs with the real blastall layer and BLAST+ against the N315 gene database of the
// test workspace, on a few genes of the example table.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "base/Errors.h"
#include "tests/run/RunFixture.h"

using namespace pembrask;
using namespace pembrask::testing;

namespace {

// N315_0042: every probe fails. N315_0151: its first tried probe (the last line) fails, the
// next three pass, the first line fails. N315_0098: its first tried probe passes; p4 fails on
// the DNA between genes that holds the rRNA operon. The table's last line has no CR LF.
const std::vector<std::string> kProbeLines = {
    "N315_0042_p1\tN315_0042\t31\tTTTTCACAAGCATCTTATTTAATTGGATGTCAACGTACAGGAGAAGCAAT",
    "N315_0042_p2\tN315_0042\t131\tAAGAAGGATTCACAATTACTAAAGCTGCAGAAACACATATTCATGCTGAT",
    "N315_0042_p3\tN315_0042\t142\tACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG",
    "N315_0151_p1\tN315_0151\t31\tCAGTATTTTTATCCGGAATATGTATCTTCTGCGACGTTACCAACTCAATT",
    "N315_0151_p2\tN315_0151\t91\tTTAATTGCGAATCACATTAATGTCGATGTCATGTGTGGATGGCCATATGA",
    "N315_0151_p3\tN315_0151\t151\tCATAAACAGGTTTCTAAAACCGAGATGCATCGTGGAATTCGCATTCGACG",
    "N315_0151_p4\tN315_0151\t311\tAGATTCTTGTTTACTCTAATCCACCAATCTTGCCATTAATACCAGACGTT",
    "N315_0151_p5\tN315_0151\t917\tTGATTAAAGAAGGCGTCGGTTTAGGCGTGCCGAGCAAGAATTATGGCTAT",
    "N315_0098_p4\tN315_0098\t211\tCCTTTAAAAGGCTATGTTGTCCGCGGTGGTCGTGAAATGGAGAACCACTT",
    "N315_0098_p5\tN315_0098\t271\tTGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT",
};
const char* kHeader = "Probe ID\tGene\tPosition\tSequence";

std::string Line(const std::string& id) {
    for (const std::string& line : kProbeLines) {
        if (line.compare(0, id.size() + 1, id + "\t") == 0) return line;
    }
    return "no such probe " + id;
}

class RunEndToEndTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        const std::string workspace = std::string(PEMBRASK_BINARY_DIR) + "/test-workspace";
        settings.BlastLocation = workspace + "/BLAST/blastall";
        settings.BlastDataLib = workspace + "/db/N315";
        std::string table = std::string(kHeader) + "\r\n";
        for (size_t i = 0; i < kProbeLines.size(); ++i) {
            table += kProbeLines[i];
            if (i + 1 < kProbeLines.size()) table += "\r\n";
        }
        WriteTable(table);
    }

    std::vector<std::string> Sorted(std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(RunEndToEndTest, OutputFilesForEachSummaryAndGetAllProbesSetting) {
    struct Case {
        bool summary;
        bool getAll;
        std::vector<std::string> passed;  // after the header, in any order
        std::vector<std::string> failed;
        const char* counts;
        int passes;
    } cases[] = {
        {false,
         true,
         {Line("N315_0151_p2"), Line("N315_0151_p3"), Line("N315_0151_p4"), Line("N315_0098_p5")},
         {"N315_0042"},
         "Passed: 2 Failed: 1",
         5},
        {false,
         false,
         {Line("N315_0151_p4"), Line("N315_0098_p5")},
         {"N315_0042"},
         "Passed: 2 Failed: 1",
         3},
        {true,
         true,
         {Line("N315_0151_p2") + "\tN315_0151", Line("N315_0151_p3") + "\tN315_0151",
          Line("N315_0151_p4") + "\tN315_0151", Line("N315_0098_p5") + "\tN315_0098",
          Line("N315_0042_p1") + "\t"},
         {},
         "Passed: 2 Failed: 1",
         5},
        {true,
         false,
         {Line("N315_0151_p4") + "\tN315_0151", Line("N315_0098_p5") + "\tN315_0098",
          Line("N315_0042_p1") + "\t"},
         {},
         "Passed: 2 Failed: 1",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Summary ") + (c.summary ? "on" : "off") + ", Get All Probes " +
                     (c.getAll ? "on" : "off"));
        settings.Summary = c.summary;
        settings.FindAllProbes = c.getAll;
        NewRun();
        ASSERT_EQ(RunForError(), "");

        const std::string passed = ReadAll(settings.OutputFilename);
        EXPECT_EQ(passed.compare(0, std::strlen(kHeader) + 2, std::string(kHeader) + "\r\n"), 0);
        EXPECT_EQ(passed.substr(passed.size() - 2), "\r\n");  // also after the table's last line
        EXPECT_EQ(LinesAfterHeader(passed, true), Sorted(c.passed));
        EXPECT_EQ(LinesAfterHeader(ReadAll(settings.FailedFilename), false), c.failed);
        EXPECT_EQ(Counts(), c.counts);
        EXPECT_EQ(Run().LoopsDone(), c.passes);
        EXPECT_EQ(Run().QueuedGenes(), 0);
    }
}

TEST_F(RunEndToEndTest, WhatTheRunReportsOfEachProbe) {
    settings.FindAllProbes = false;
    ASSERT_EQ(RunForError(), "");
    // N315_0151: the probe tried first failed on its own gene, the next one passed, and the
    // rest were never tried because the gene was done.
    EXPECT_EQ(Shown("TGATTAAAGAAGGCGTCGGTTTAGGCGTGCCGAGCAAGAATTATGGCTAT"), "failed");
    EXPECT_EQ(Shown("AGATTCTTGTTTACTCTAATCCACCAATCTTGCCATTAATACCAGACGTT"), "passed");
    EXPECT_EQ(Shown("CAGTATTTTTATCCGGAATATGTATCTTCTGCGACGTTACCAACTCAATT"), "not run");
    const ProbeRecord* record = Record("TGATTAAAGAAGGCGTCGGTTTAGGCGTGCCGAGCAAGAATTATGGCTAT");
    EXPECT_EQ(record->Status(), "Failed Sensitivity: Condition");
    EXPECT_EQ(record->hitSummary, "N315_0151");
    EXPECT_EQ(record->loop, 1);
    EXPECT_EQ(record->line, 9);
    // N315_0042: every probe failed the specificity rule on a second alignment.
    EXPECT_EQ(Record("ACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG")->Status(),
              "Failed Specificity: Condition");
    // Every probe reported judged was searched first, once.
    std::lock_guard<std::mutex> guard(observer.lock);
    for (const ProbeRecord* judged : observer.judgedRecords) {
        EXPECT_EQ(observer.started.count(judged), 1u) << judged->sequence;
    }
    EXPECT_EQ(observer.judgedRecords.size(), observer.judged.size());
}

// What the progress says while searches run ahead in small pieces and verdicts come in
// bursts: the loop never goes back (also once every gene is done and searches still end),
// and the rate is the run's own since its searching began, not one burst's.
TEST_F(RunEndToEndTest, TheProgressNeverGoesBackAndTheRateIsTheRunsOwn) {
    std::filesystem::copy_file(
        std::string(PEMBRASK_BINARY_DIR) + "/test-workspace/Example/N315_Example.txt",
        settings.InputFilename, std::filesystem::copy_options::overwrite_existing);
    settings.ProbesPerSearch = 6;
    ASSERT_EQ(RunForError(), "");
    std::lock_guard<std::mutex> guard(observer.lock);
    ASSERT_GE(Run().LoopsDone(), 3);
    ASSERT_FALSE(observer.loops.empty());
    EXPECT_TRUE(std::is_sorted(observer.loops.begin(), observer.loops.end()))
        << ::testing::PrintToString(observer.loops);
    EXPECT_EQ(observer.loops.back(), Run().LoopsDone());
    int checked = 0;
    for (const auto& rate : observer.rates) {
        if (rate.seconds < 0.3) continue;  // a moment's delay weighs little after that
        ++checked;
        EXPECT_LE(rate.perSecond, 2.0 * rate.searched / rate.seconds)
            << rate.searched << " probes judged in " << rate.seconds << " s";
    }
    EXPECT_GE(checked, 3);
}

// Each probe's outcome, by its probe name: "Passed | Passed | N315_0098 | 1".
std::map<std::string, std::string> Outcomes(const std::vector<ProbeRecord>& records) {
    std::map<std::string, std::string> outcomes;
    for (const ProbeRecord& r : records) {
        outcomes[r.id] = r.Status() + " | " + r.hitSummary + " | " + std::to_string(r.loop);
    }
    return outcomes;
}

TEST_F(RunEndToEndTest, ATableWithLFLineEndsGivesTheSameResults) {
    settings.ProbesPerSearch = 500;
    settings.InputFilename = std::string(PEMBRASK_SOURCE_DIR) + "/examples/N315_Example.txt";
    ASSERT_EQ(RunForError(), "");
    const auto crlfOutcomes = Outcomes(Run().Records());
    const auto crlfPassed = LinesAfterHeader(ReadAll(settings.OutputFilename), true);
    const auto crlfFailed = LinesAfterHeader(ReadAll(settings.FailedFilename), false);

    std::string table = ReadAll(settings.InputFilename);
    for (size_t at; (at = table.find("\r\n")) != std::string::npos;) table.erase(at, 1);
    settings.InputFilename = root + "/probes.txt";
    WriteTable(table);
    NewRun();
    ASSERT_EQ(RunForError(), "");
    EXPECT_EQ(Outcomes(Run().Records()), crlfOutcomes);
    // The output files keep CR LF.
    EXPECT_EQ(LinesAfterHeader(ReadAll(settings.OutputFilename), true), crlfPassed);
    EXPECT_EQ(LinesAfterHeader(ReadAll(settings.FailedFilename), false), crlfFailed);
    EXPECT_EQ(crlfOutcomes.size(), 135u);
}

TEST_F(RunEndToEndTest, LinesWithoutASearchableProbeAreSkippedAndTheRestJudgedAsBefore) {
    ASSERT_EQ(RunForError(), "");
    const auto clean = Outcomes(Run().Records());

    std::string table = std::string(kHeader) + "\r\n";
    for (const std::string& line : kProbeLines) table += line + "\r\n";
    table +=
        "empty\tN315_0098\t1\t  \r\n"
        "numeric\tN315_0098\t2\t72.4\r\n"
        "garbage\tN315_0098\t3\tHELLOWORLD\r\n";
    WriteTable(table);
    NewRun();
    ASSERT_EQ(RunForError(), "");
    std::map<std::string, std::string> judged, skipped;
    for (const ProbeRecord& r : Run().Records()) {
        if (r.outcome == ProbeOutcome::Skipped) {
            skipped[r.id] = std::to_string(r.line) + ": " + r.skipReason;
        } else {
            judged[r.id] = r.Status() + " | " + r.hitSummary + " | " + std::to_string(r.loop);
        }
    }
    EXPECT_EQ(judged, clean);
    EXPECT_EQ(skipped,
              (std::map<std::string, std::string>{
                  {"empty", "12: the sequence (field 4) is empty"},
                  {"numeric",
                   "13: the sequence (field 4) \"72.4\" is not DNA: '7' at position 1 is not a "
                   "nucleotide code"},
                  {"garbage",
                   "14: the sequence (field 4) \"HELLOWORLD\" is not DNA: 'E' at position 2 is "
                   "not a nucleotide code"}}));
}

TEST_F(RunEndToEndTest, ARunThatCannotStartLeavesTheLastOutputsAsTheyWere) {
    ASSERT_EQ(RunForError(), "");
    const std::string passed = ReadAll(settings.OutputFilename);
    const std::string failed = ReadAll(settings.FailedFilename);
    ASSERT_GT(passed.size(), std::strlen(kHeader) + 2);
    struct Case {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"a table without a probe", [this] { WriteTable("Probe ID\tGene\r\nx\ty\r\n"); }},
        {"a database that does not exist",
         [this] { settings.BlastDataLib = settings.BlastDataLib + "_misspelt"; }},
    };
    const RunSettings good = settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings = good;
        c.spoil();
        NewRun();
        EXPECT_NE(RunForError(), "");
        EXPECT_EQ(ReadAll(settings.OutputFilename), passed);
        EXPECT_EQ(ReadAll(settings.FailedFilename), failed);
    }
}

}  // namespace
