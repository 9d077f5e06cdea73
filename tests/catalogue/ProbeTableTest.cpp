/*
 * Checks how a tab-separated probe file is read. ReadLine splits a stream into lines that only CR
 * LF ends, and TakeProbeFields takes the gene from field 2 and the sequence from field 4, both
 * upper-cased. PrepareRun, starting from a RunSettings, keeps a copy of the input, writes the
 * header line to the passed file, and fills a GeneTable with one entry per gene and a linked list
 * of distinct probes. It also fills a MemoryTree with one "GENE (count)" root per gene and a list
 * of probe records. It reports the Reading, Hashing, Treeing and Prepared phases to a RunObserver,
 * in that order.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "pipeline/Errors.h"
#include "pipeline/HashInit.h"
#include "pipeline/MemoryTree.h"
#include "pipeline/ProbeTable.h"
#include "pipeline/RunObserver.h"
#include "settings/TypesProj.h"

using namespace pembrask;

namespace {

// A line's start offset in the stream, together with its text without CR LF.
struct LineAt {
    int64_t offset;
    std::string text;
};

// The position is recorded before each ReadLine, so every offset is where its line begins. The
// loop ends once the position reaches the size, so an empty input yields no lines and a final line
// without CR LF is still taken. The loop can only end if each ReadLine moves past at least one
// byte.
std::vector<LineAt> AllLines(const std::string& bytes) {
    MemoryStream stream;
    stream.Data() = bytes;
    std::vector<LineAt> lines;
    std::string line;
    while (stream.Position() < stream.Size()) {
        const int64_t offset = stream.Position();
        ReadLine(stream, line);
        lines.push_back({offset, line});
    }
    return lines;
}

// Worked offsets: after "H\r\n" the long line starts at 3, and "next" starts at 3 + 300 + 2 = 305.
// In the split case the CR sits at 254 and the LF at 255, so "b" starts at 256.
TEST(ReadLine, OffsetsAndLengths) {
    const std::string longLine(300, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<LineAt> expected;
    } cases[] = {
        {"header H then a probe", "H\r\nab\tc\r\n", {{0, "H"}, {3, "ab\tc"}}},
        {"last line without CR LF", "H\r\nlast", {{0, "H"}, {3, "last"}}},
        {"a line longer than a chunk near the end",
         "H\r\n" + longLine + "\r\nnext\r\n",
         {{0, "H"}, {3, longLine}, {305, "next"}}},
        {"CR LF split across two chunks",
         std::string(254, 'a') + "\r\nb",
         {{0, std::string(254, 'a')}, {256, "b"}}},
        {"LF only is an ordinary byte", "H\nx\ny\n", {{0, "H\nx\ny\n"}}},
        {"lone CR is an ordinary byte", "a\rb\r\nc", {{0, "a\rb"}, {5, "c"}}},
        {"blank lines", "H\r\n\r\n\r\n", {{0, "H"}, {3, ""}, {5, ""}}},
    };
    for (const Case& c : cases) {
        auto lines = AllLines(c.bytes);
        ASSERT_EQ(lines.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].offset, c.expected[i].offset) << c.name << " line " << i;
            EXPECT_EQ(lines[i].text, c.expected[i].text) << c.name << " line " << i;
        }
    }
}

// 20000 lines of 17 bytes each end with LF alone, so the whole file of 340000 bytes comes back as
// a single line.
TEST(ReadLine, LongLFOnlyFileIsOneLine) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "gene\tname\tx\tACGT\n";
    auto lines = AllLines(bytes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, bytes);
}

// Surrounding blanks are trimmed from the gene and from the sequence, and so is the leading
// control byte \x01. Of the other bytes, only a to z change case. Field 4 must begin after a third
// tab that is not the final byte.
TEST(ProbeFields, GeneIsFieldTwoAndSequenceFieldFour) {
    struct Case {
        const char* line;
        bool probe;
        const char* gene;
        const char* sequence;
    } cases[] = {
        {"1\tdnaA\tx\tacgt", true, "DNAA", "ACGT"},
        {"1\t  dnaA \tx\tCCCA", true, "DNAA", "CCCA"},  // the last byte stays
        {"1\tg\tx\tG", true, "G", "G"},                 // one-byte last field
        {"1\tg\tx\tACGT\tmore\tfields", true, "G", "ACGT"},
        {"1\tg\tx\tACGT\t", true, "G", "ACGT"},  // a final tab ends field 4
        {"1\tg\tx\t\t", true, "G", ""},          // empty sequence is passed on
        {"1\t\tx\tAC", true, "", "AC"},          // empty gene too
        {"1\tg\tx\t \x01gattaca\x7f ", true, "G", "GATTACA\x7f"},
        {"1\tg\xe9n\tx\tacgt\xe9", true, "G\xe9N", "ACGT\xe9"},  // only a to z change
        {"", false, "", ""},                                     // blank line
        {"no tabs at all", false, "", ""},
        {"1\tg", false, "", ""},
        {"1\tg\tx", false, "", ""},
        {"1\tg\tx\t", false, "", ""},  // the third tab is the last byte
    };
    // Both outputs start as "unchanged". The test checks them only when a probe is found, so
    // nothing is required of them otherwise.
    for (const Case& c : cases) {
        std::string gene = "unchanged", sequence = "unchanged";
        const bool probe = TakeProbeFields(c.line, gene, sequence);
        EXPECT_EQ(probe, c.probe) << c.line;
        if (c.probe) {
            EXPECT_EQ(gene, c.gene) << c.line;
            EXPECT_EQ(sequence, c.sequence) << c.line;
        }
    }
}

// An observer that records what preparation reports.
class RecordingObserver : public RunObserver {
public:
    void PhaseChanged(RunPhase phase, int64_t total) override {
        phases.push_back(phase);
        totals.push_back(total);
    }
    // Progress is filed under the phase most recently announced, so only the last count for each
    // phase is kept. PhaseChanged must come first, because phases.back() is read here.
    void PhaseProgress(int64_t done) override { lastProgress[phases.back()] = done; }

    std::vector<RunPhase> phases;
    std::vector<int64_t> totals;
    std::map<RunPhase, int64_t> lastProgress;
};

// Each test gets its own temporary directory, together with a fresh table, tree, observer and run.
class PreparationTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) {
        return (dir.path() + QStringLiteral("/")).toStdString() + name;
    }
    void WriteInput(const std::string& bytes) {
        std::ofstream(File("in.txt"), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(File(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The default settings are pointed at files inside the temporary directory. No test writes
    // outside it except the cases that deliberately set an unusable path.
    void SetUp() override {
        settings = DefaultSettings();
        settings.InputFilename = File("in.txt");
        settings.OutputFilename = File("passed.txt");
        settings.FailedFilename = File("failed.txt");
    }

    QTemporaryDir dir;
    RunSettings settings;
    GeneTable table;
    MemoryTree tree;
    RecordingObserver view;
    PreparedRun run;
};

// Worked count: the header is 22 bytes, 20 of them without CR LF. Eight CR LF pairs end lines, the
// header's included, since the last line has none. Hashing therefore reports the size minus 20
// minus 16.
TEST_F(PreparationTest, ReadsTheTableIntoTableTreeAndFiles) {
    const std::string input =
        "Id\tGene\tPos\tSequence\r\n"
        "1\tdnaA\t10\tacgtac\r\n"
        "2\tdnaA\t20\tGGGCCC\r\n"
        "3\tdnaA\t30\tacgtac\r\n"   // duplicate of line 1
        "4\tgyrB\t40\tAA***TT\r\n"  // skipped
        "5\tgyrB\t50\tTTTT\r\n"
        "\r\n"                // no probe, borrows nothing
        "6\trecA\t60\r\n"     // three fields: no probe
        "7\trecA\t70\tCCCC";  // last line without CR LF
    WriteInput(input);
    PrepareRun(settings, table, tree, view, run);

    // InputCopy keeps the file byte for byte. The passed file holds only the header at this point,
    // and the failed file is empty.
    EXPECT_EQ(run.InputCopy.Data(), input);
    EXPECT_EQ(run.HeaderLine, "Id\tGene\tPos\tSequence\r\n");
    run.PassedFile.Close();
    run.FailedFile.Close();
    EXPECT_EQ(Read("passed.txt"), "Id\tGene\tPos\tSequence\r\n");
    EXPECT_EQ(Read("failed.txt"), "");

    std::vector<std::string> roots;
    for (auto* node : tree.Roots()) roots.push_back(node->text);
    EXPECT_EQ(roots, (std::vector<std::string>{"DNAA (2)", "GYRB (1)", "RECA (1)"}));
    EXPECT_EQ(table.GenesCreated(), 3);
    EXPECT_EQ(table.QueueCount(), 3);

    // Every probe remembers where its line is.
    for (int b = 0; b < kBucketCount; ++b) {
        for (GeneEntry* g = table.Bucket(b); g; g = g->next) {
            for (ProbeEntry* p = g->probes; p; p = p->next) {
                const std::string line = input.substr(p->lineOffset, p->lineLength);
                std::string gene, sequence;
                ASSERT_TRUE(TakeProbeFields(line, gene, sequence)) << line;
                EXPECT_EQ(gene, g->name);
                EXPECT_EQ(sequence, p->sequence);
            }
        }
    }
    // Progress counts line bytes (header and CR LF pairs left out) against the file size,
    // then genes.
    EXPECT_EQ(view.phases, (std::vector<RunPhase>{RunPhase::Reading, RunPhase::Hashing,
                                                  RunPhase::Treeing, RunPhase::Prepared}));
    // Index 1 is the Hashing phase, whose total is the file size. Index 2 is the Treeing phase,
    // whose total is the three genes.
    EXPECT_EQ(view.totals[1], static_cast<int64_t>(input.size()));
    EXPECT_EQ(view.lastProgress[RunPhase::Hashing],
              static_cast<int64_t>(input.size()) - 20 - 8 * 2);
    EXPECT_EQ(view.totals[2], 3);
    EXPECT_EQ(view.lastProgress[RunPhase::Treeing], 3);
    EXPECT_EQ(tree.UpdateDepth(), 0);

    // One record per probe kept, in table order, with its line as an editor numbers it.
    std::vector<std::string> records;
    for (const ProbeRecord& r : run.Records) {
        records.push_back(std::to_string(r.line) + " " + r.gene + " " + r.sequence);
    }
    EXPECT_EQ(records, (std::vector<std::string>{"2 DNAA ACGTAC", "3 DNAA GGGCCC", "6 GYRB TTTT",
                                                 "9 RECA CCCC"}));
}

// With no input at all, the header written to the passed file is a bare CR LF.
TEST_F(PreparationTest, AnEmptyInputGivesAHeaderOfCRLFAndNoGenes) {
    WriteInput("");
    PrepareRun(settings, table, tree, view, run);
    run.PassedFile.Close();
    EXPECT_EQ(Read("passed.txt"), "\r\n");
    EXPECT_EQ(Read("failed.txt"), "");
    EXPECT_EQ(table.QueueCount(), 0);
    EXPECT_TRUE(tree.Roots().empty());
}

TEST_F(PreparationTest, AMissingInputNamesItsFullPath) {
    settings.InputFilename = File("missing.txt");
    try {
        PrepareRun(settings, table, tree, view, run);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + File("missing.txt") + "\". No such file or directory");
        // The text prepared for display must still end with a period.
        EXPECT_EQ(DisplayMessage(e.what()).back(), '.');
    }
}

// The passed file is created, with its header, before the failed file fails to open. After the
// throw, the table has no genes queued.
TEST_F(PreparationTest, AnOutputThatCannotBeCreatedStopsPreparation) {
    WriteInput("H\r\n1\tg\tx\tAC\r\n");
    settings.FailedFilename = File("no-such-dir/failed.txt");
    try {
        PrepareRun(settings, table, tree, view, run);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + File("no-such-dir/failed.txt") +
                                             "\". No such file or directory");
    }
    run.PassedFile.Close();
    EXPECT_EQ(Read("passed.txt"), "H\r\n");  // created before the failure, with its header
    EXPECT_EQ(table.QueueCount(), 0);
}

// A second PrepareRun on the same table, tree and run must leave only the second file's gene, root
// and header.
TEST_F(PreparationTest, ASecondPreparationReplacesTheFirst) {
    WriteInput("H\r\n1\tg\tx\tAC\r\n2\th\tx\tGG\r\n");
    PrepareRun(settings, table, tree, view, run);
    WriteInput("H2\r\n1\tk\tx\tTT\r\n");
    PrepareRun(settings, table, tree, view, run);
    EXPECT_EQ(table.QueueCount(), 1);
    ASSERT_EQ(tree.Roots().size(), 1u);
    EXPECT_EQ(tree.Roots()[0]->text, "K (1)");
    EXPECT_EQ(run.HeaderLine, "H2\r\n");
}

}  // namespace
