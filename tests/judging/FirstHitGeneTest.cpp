// The hit judged as a probe's own target compared with the probe's gene, and what else a run
// tells of a probe from its report: the other strand of its gene, and why no alignment was
// judged.

#include <gtest/gtest.h>

#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/ProbeJudge.h"
#include "tests/judging/ReportBuilder.h"

using namespace pembrask;
using namespace pembrask::testing;

namespace {

TEST(FirstHitGeneTest, EachTitleFormNamesItsGene) {
    struct Case {
        const char* title;
        std::vector<std::string> names;
    } cases[] = {
        // makedb: "LOCUS GENE product words"
        {"N315_0001 dnaA chromosomal replication initiator", {"n315_0001", "dnaa"}},
        {"  N315_0001   dnaA  ", {"n315_0001", "dnaa"}},
        {">1_101 1_101 hypothetical protein", {"1_101", "1_101"}},
        // NCBI's CDS and RNA FASTA: the qualifiers, wherever they stand
        {"lcl|NC_002745.2_cds_NP_373241.1_1 [gene=dnaA] [locus_tag=SA0001] [protein=DnaA]",
         {"sa0001", "dnaa"}},
        {"lcl|NC_002745.2_rrna_1 [locus_tag=SA_RS00050] [product=16S ribosomal RNA]",
         {"sa_rs00050"}},
        {"lcl|x [gene=tRNA Ile]", {"trna_ile"}},
        // prokka's .ffn: the second word is a product word no table names a gene by
        {"SAOUHSC_00001 Chromosomal replication initiator protein DnaA",
         {"saouhsc_00001", "chromosomal"}},
        // an id stands for its last part
        {"lcl|SA0001 dnaA", {"sa0001", "dnaa"}},
        {"ref|NC_002745.2| Staphylococcus aureus N315", {"nc_002745.2", "staphylococcus"}},
        // stretches of the genome that are no gene name nothing
        {"intergenic:1200340-1201512", {}},
        {"repeat_region:IS605:16210-17710 repeat_region IS605", {}},
        {"", {}},
        // only ASCII letters fold: bytes above 127 stay as they are
        {"L1 \xc3\x84rz", {"l1", "\xc3\x84rz"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeneNamesOfTitle(c.title), c.names) << c.title;
    }
}

TEST(FirstHitGeneTest, TheOwnTargetIsComparedOnlyForGenesTheDatabaseNames) {
    const GeneIndex genes({"N315_0001 dnaA product", "N315_0002 N315_0002 hypothetical protein",
                           "L1 gene_one product", "intergenic:100-200"});
    const GeneIndex genome({"NC_002745.2 Staphylococcus aureus N315, complete sequence"});
    struct Case {
        const char* ownTarget;
        const char* probeGene;
        const GeneIndex* index;
        FirstHitGene expected;
    } cases[] = {
        {"N315_0001 dnaA product", "dnaA", &genes, FirstHitGene::Yes},
        {"N315_0001 dnaA product", "DNAA", &genes, FirstHitGene::Yes},
        {"N315_0001 dnaA product", "N315_0001", &genes, FirstHitGene::Yes},
        {"N315_0001 dnaA product", " dnaA\t", &genes, FirstHitGene::Yes},
        // makedb writes a blank of a gene name as '_'
        {"L1 gene_one product", "gene one", &genes, FirstHitGene::Yes},
        {"N315_0001 dnaA product", "N315_0002", &genes, FirstHitGene::No},
        {"intergenic:100-200", "dnaA", &genes, FirstHitGene::No},
        // a gene no title names, a whole genome, nothing judged: cannot tell
        {"N315_0001 dnaA product", "dnaB", &genes, FirstHitGene::CannotTell},
        {"N315_0001 dnaA product", "dna", &genes, FirstHitGene::CannotTell},
        {"NC_002745.2 Staphylococcus aureus N315", "dnaA", &genome, FirstHitGene::CannotTell},
        {"", "dnaA", &genes, FirstHitGene::CannotTell},
        {"N315_0001 dnaA", "  ", &genes, FirstHitGene::CannotTell},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareOwnTarget(c.ownTarget, c.probeGene, *c.index), c.expected)
            << "own target \"" << c.ownTarget << "\", gene \"" << c.probeGene << "\"";
    }
    EXPECT_TRUE(GeneIndex().Empty());
    EXPECT_FALSE(GeneIndex().Names("dnaA"));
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

// The whole report judged: the switch fails a probe whose own target is another gene before
// the rules have their say, and changes nothing otherwise.
TEST(FirstHitGeneTest, TheSwitchFailsAProbeOfAnotherGeneAsTarget) {
    const std::string text = ReportHeader() +
                             DefinitionLine("N315_0098 N315_0098 hypothetical protein") +
                             Alignment("Plus / Plus", 1, Bars(50), 50) + ReportFooter();
    const GeneIndex genes({"N315_0098 N315_0098 hypothetical protein",
                           "N315_0042 N315_0042 hypothetical protein"});
    struct Case {
        const char* gene;
        bool switchOn;
        const GeneIndex* index;
        std::string status;
        FirstHitGene answer;
    } cases[] = {
        {"N315_0098", false, &genes, "Passed", FirstHitGene::Yes},
        {"N315_0098", true, &genes, "Passed", FirstHitGene::Yes},
        {"N315_0042", false, &genes, "Passed", FirstHitGene::No},
        {"N315_0042", true, &genes, "Failed Sensitivity: Target", FirstHitGene::No},
        {"N315_0042", true, nullptr, "Passed", FirstHitGene::CannotTell},
    };
    const GeneIndex none;
    for (const Case& c : cases) {
        RunSettings settings = DefaultSettings();
        settings.FirstHitMustBeGene = c.switchOn;
        const ScanOutcome outcome =
            JudgeProbe(text, {c.gene, 50, {}}, settings, c.index ? *c.index : none);
        EXPECT_EQ(StatusText(outcome.verdict, outcome.reason), c.status) << c.gene << c.switchOn;
        EXPECT_EQ(outcome.firstHitGene, c.answer) << c.gene << c.switchOn;
        EXPECT_EQ(outcome.result == ScanResult::Passed, c.status == "Passed");
        EXPECT_EQ(outcome.rejectedByTitle,
                  c.status == "Passed" ? "" : "N315_0098 N315_0098 hypothetical protein");
    }
}

// An antisense copy: its own gene comes first but pairs Plus / Minus, which the rules do not
// judge; the alignment judged as its own target is a short one on another gene. That hit, not
// the first in the report, is what is compared with the probe's gene.
TEST(FirstHitGeneTest, AnAntisenseCopyIsJudgedOnAnotherGeneAndNamedSo) {
    const std::string text = ReportHeader() + DefinitionLine("1_500 1_500 hypothetical protein") +
                             Alignment("Plus / Minus", 1, Bars(50), 50) +
                             DefinitionLine("1_923 1_923 hypothetical protein") +
                             Alignment("Plus / Plus", 20, Bars(15), 34) + ReportFooter();
    const GeneIndex genes(
        {"1_500 1_500 hypothetical protein", "1_923 1_923 hypothetical protein"});
    for (const bool switchOn : {false, true}) {
        RunSettings settings = DefaultSettings();
        settings.FirstHitMustBeGene = switchOn;
        const ScanOutcome outcome = JudgeProbe(text, {"1_500", 50, {}}, settings, genes, true);
        EXPECT_EQ(outcome.hitSummary, "1_500");  // the first hit, as the summary names it
        EXPECT_EQ(outcome.ownTargetTitle, "1_923 1_923 hypothetical protein");
        EXPECT_EQ(outcome.firstHitGene, FirstHitGene::No);
        EXPECT_TRUE(outcome.antisense);
        EXPECT_EQ(StatusText(outcome.verdict, outcome.reason),
                  switchOn ? "Failed Sensitivity: Target" : "Failed Sensitivity: Condition");
    }
    // The same copy written as its gene reads is no antisense.
    const std::string sense = ReportHeader() + DefinitionLine("1_500 1_500 hypothetical protein") +
                              Alignment("Plus / Plus", 1, Bars(50), 50) + ReportFooter();
    EXPECT_FALSE(JudgeProbe(sense, {"1_500", 50, {}}, DefaultSettings(), genes).antisense);
    EXPECT_FALSE(BindsOtherStrandOfGene(text, "1_923"));
    EXPECT_FALSE(BindsOtherStrandOfGene(text, "1_777"));
}

// A wrapped definition line is read whole: NCBI's titles put the gene far along it.
TEST(FirstHitGeneTest, AWrappedTitleIsReadWhole) {
    const std::string text =
        ReportHeader() +
        ">lcl|NC_002745.2_cds_NP_373241.1_1 [db_xref=GeneID:1122] [protein=chromosomal\r\n"
        "           replication initiator protein DnaA] [gene=dnaA] [locus_tag=SA0001]\r\n"
        "           Length = 1000\r\n\r\n" +
        Alignment("Plus / Plus", 1, Bars(50), 50) + ReportFooter();
    const GeneIndex genes({"[gene=dnaA] [locus_tag=SA0001]"});
    const ScanOutcome outcome = JudgeProbe(text, {"SA0001", 50, {}}, DefaultSettings(), genes);
    EXPECT_EQ(outcome.firstHitGene, FirstHitGene::Yes) << outcome.ownTargetTitle;
    EXPECT_EQ(HitLabel(outcome.ownTargetTitle), "dnaA (SA0001)");
}

TEST(FirstHitGeneTest, AProbeWithoutAJudgedAlignmentSaysWhy) {
    const std::string noHits = ReportHeader() + " ***** No hits found ******\r\n" + ReportFooter();
    const std::string otherStrand = ReportHeader() + DefinitionLine("L1 L1 product") +
                                    Alignment("Plus / Minus", 1, Bars(50), 50) + ReportFooter();
    const std::string unique = "ACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG";
    const std::string polyA(50, 'A');
    const std::string halfRepeat = unique.substr(0, 25) + std::string(25, 'T');
    struct Case {
        const std::string* report;
        std::string sequence;
        std::string text;
    } cases[] = {
        {&noHits, unique, "no alignment found"},
        {&noHits, polyA, "masked as low-complexity (50 of 50 bases)"},
        {&noHits, halfRepeat, "no alignment found (25 of 50 bases masked as low-complexity)"},
        {&noHits, "", "no alignment found"},
        {&otherStrand, unique, "no alignment on the strand the rules judge"},
    };
    for (const Case& c : cases) {
        const ScanOutcome outcome = JudgeProbe(
            *c.report, {"L1", 50, c.sequence}, DefaultSettings(), GeneIndex({"L1 L1 product"}));
        EXPECT_EQ(outcome.verdict, Verdict::None);
        EXPECT_EQ(NoAlignmentText(outcome, 50), c.text) << c.sequence;
    }
    // A judged probe needs no such words.
    const ScanOutcome judged =
        JudgeProbe(ReportHeader() + DefinitionLine("L1 L1 product") +
                       Alignment("Plus / Plus", 1, Bars(50), 50) + ReportFooter(),
                   {"L1", 50, polyA}, DefaultSettings(), GeneIndex());
    EXPECT_EQ(NoAlignmentText(judged, 50), "");
}

}  // namespace
