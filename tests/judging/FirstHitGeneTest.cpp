// The first hit compared with the probe's gene, and the first-hit test on a whole report.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/FileBytes.h"

#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/ProbeJudge.h"
#include "tests/judging/ReportBuilder.h"

using namespace pembrask;
using namespace pembrask::testing;

namespace {

TEST(FirstHitGeneTest, TheSecondWordOfTheTitleIsComparedWholeWithoutRegardToCase) {
    struct Case {
        const char* title;
        const char* probeGene;
        bool titlesNameGenes;
        FirstHitGene expected;
    } cases[] = {
        {"N315_0001 dnaA chromosomal replication initiator", "dnaA", true, FirstHitGene::Yes},
        {"N315_0001 dnaA chromosomal replication initiator", "DNAA", true, FirstHitGene::Yes},
        {"N315_0001 dnaA", " dnaA\t", true, FirstHitGene::Yes},
        {"N315_0001  dnaA   product", "dnaA", true, FirstHitGene::Yes},
        // makedb writes a blank of a gene name as '_'.
        {"L1 gene_one product", "gene one", true, FirstHitGene::Yes},
        {"N315_0001 dnaA product", "dnaB", true, FirstHitGene::No},
        {"N315_0001 dnaA product", "dna", true, FirstHitGene::No},
        {"N315_0001 dnaA product", "dnaAB", true, FirstHitGene::No},
        // The locus is no gene name, unless makedb repeated it there for want of one.
        {"N315_0001 dnaA product", "N315_0001", true, FirstHitGene::No},
        {"N315_0001 N315_0001 hypothetical protein", "n315_0001", true, FirstHitGene::Yes},
        // Nothing to compare.
        {"N315_0001 dnaA product", "dnaA", false, FirstHitGene::CannotTell},
        {"", "dnaA", true, FirstHitGene::CannotTell},
        {"chromosome", "dnaA", true, FirstHitGene::CannotTell},
        {"N315_0001 dnaA", "  ", true, FirstHitGene::CannotTell},
        // Only ASCII letters fold: bytes above 127 must be the same bytes.
        {"L1 \xc3\x84rz", "\xc3\xa4rz", true, FirstHitGene::No},
        {"L1 \xc3\x84rz", "\xc3\x84RZ", true, FirstHitGene::Yes},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareFirstHit(c.title, c.probeGene, c.titlesNameGenes), c.expected)
            << "title \"" << c.title << "\", gene \"" << c.probeGene << "\"";
    }
}

TEST(FirstHitGeneTest, TheResultsTableWordsReadBack) {
    for (FirstHitGene answer : {FirstHitGene::Yes, FirstHitGene::No, FirstHitGene::CannotTell}) {
        FirstHitGene read = answer == FirstHitGene::Yes ? FirstHitGene::No : FirstHitGene::Yes;
        EXPECT_TRUE(FirstHitGeneOfWord(FirstHitGeneWord(answer), read));
        EXPECT_EQ(read, answer);
    }
    FirstHitGene read;
    EXPECT_FALSE(FirstHitGeneOfWord("Yes", read));
    EXPECT_FALSE(FirstHitGeneOfWord("", read));
}

TEST(FirstHitGeneTest, OnlyTheDatabasesMakedbNoteSaysItsTitlesNameGenes) {
    QTemporaryDir dir;
    const std::string database = dir.path().toStdString() + "/N315";
    EXPECT_FALSE(DatabaseTitlesNameGenes(database));
    ASSERT_TRUE(WriteGeneTitlesNote(database));
    EXPECT_TRUE(DatabaseTitlesNameGenes(database));
    ASSERT_TRUE(WriteFileBytes(GeneTitlesNotePath(database), "something else\n"));
    EXPECT_FALSE(DatabaseTitlesNameGenes(database));
}

// The whole report judged: the switch fails a probe whose first hit is another gene before
// the rules have their say, and changes nothing otherwise.
TEST(FirstHitGeneTest, TheSwitchFailsAProbeOfAnotherGeneAsTarget) {
    const std::string text = ReportHeader() +
                             DefinitionLine("N315_0098 N315_0098 hypothetical protein") +
                             Alignment("Plus / Plus", 1, Bars(50), 50) + ReportFooter();
    struct Case {
        const char* gene;
        bool switchOn;
        bool titlesNameGenes;
        std::string status;
        FirstHitGene answer;
    } cases[] = {
        {"N315_0098", false, true, "Passed", FirstHitGene::Yes},
        {"N315_0098", true, true, "Passed", FirstHitGene::Yes},
        {"N315_0042", false, true, "Passed", FirstHitGene::No},
        {"N315_0042", true, true, "Failed Sensitivity: Target", FirstHitGene::No},
        {"N315_0042", true, false, "Passed", FirstHitGene::CannotTell},
    };
    for (const Case& c : cases) {
        RunSettings settings = DefaultSettings();
        settings.FirstHitMustBeGene = c.switchOn;
        const ScanOutcome outcome = JudgeProbe(text, {c.gene, 50}, settings, c.titlesNameGenes);
        EXPECT_EQ(StatusText(outcome.verdict, outcome.reason), c.status) << c.gene << c.switchOn;
        EXPECT_EQ(outcome.firstHitGene, c.answer) << c.gene << c.switchOn;
        EXPECT_EQ(outcome.result == ScanResult::Passed, c.status == "Passed");
    }
}

}  // namespace
