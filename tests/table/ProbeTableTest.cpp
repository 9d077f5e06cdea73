/*
 * Checks how a probe table is read. ReadLine splits a stream into lines with their offsets and
 * line-end kinds, TakeProbeFields takes the id, gene and sequence fields of a line, and
 * SequenceProblem and AmbiguityCodes judge a sequence. PrepareTable then reads a whole table into
 * the PreparedRun's records and the GeneTable, reports progress to a RunObserver, and returns the
 * problems that keep a run from starting. PreparationTest builds a workspace in a temporary folder
 * whose paths pass the run checks, so each case spoils one thing and expects one message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "base/Errors.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"
#include "process/ChildProcess.h"
#include "settings/RunSettings.h"

using namespace pembrask;

namespace {

// A line as ReadLine gives it: where its first byte sits in the stream, its text without the line
// end, and the end found. CrLf is the default, so expected cases name only the other ends.
struct LineAt {
    int64_t offset;
    std::string text;
    LineEnd end = LineEnd::CrLf;
};

// Reads every line of the bytes until the position reaches the size, taking each line's offset
// before ReadLine moves past it.
std::vector<LineAt> AllLines(const std::string& bytes) {
    MemoryStream stream;
    stream.Data() = bytes;
    std::vector<LineAt> lines;
    std::string line;
    while (stream.Position() < stream.Size()) {
        const int64_t offset = stream.Position();
        LineEnd end;
        ReadLine(stream, line, &end);
        lines.push_back({offset, line, end});
    }
    return lines;
}

// Offsets count the line ends before them: the second line of the first case starts at 3, after H
// and CR LF, and "next" starts at 305, after 3 + 300 + 2 bytes. The split cases put the line end
// at bytes 254 and 255, and "b" starts at 256 either way. A lone CR stays in the text.
TEST(ReadLine, OffsetsAndLengths) {
    const std::string longLine(300, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<LineAt> expected;
    } cases[] = {
        {"header H then a probe", "H\r\nab\tc\r\n", {{0, "H"}, {3, "ab\tc"}}},
        {"last line without CR LF", "H\r\nlast", {{0, "H"}, {3, "last", LineEnd::None}}},
        {"a line longer than a chunk near the end",
         "H\r\n" + longLine + "\r\nnext\r\n",
         {{0, "H"}, {3, longLine}, {305, "next"}}},
        {"CR LF split across two chunks",
         std::string(254, 'a') + "\r\nb",
         {{0, std::string(254, 'a')}, {256, "b", LineEnd::None}}},
        {"LF alone ends a line too",
         "H\nx\r\ny\n",
         {{0, "H", LineEnd::Lf}, {2, "x"}, {5, "y", LineEnd::Lf}}},
        {"LF right after a chunk's last byte",
         std::string(255, 'a') + "\nb",
         {{0, std::string(255, 'a'), LineEnd::Lf}, {256, "b", LineEnd::None}}},
        {"lone CR is an ordinary byte", "a\rb\r\nc", {{0, "a\rb"}, {5, "c", LineEnd::None}}},
        {"blank lines", "H\r\n\r\n\n", {{0, "H"}, {3, ""}, {5, "", LineEnd::Lf}}},
    };
    for (const Case& c : cases) {
        auto lines = AllLines(c.bytes);
        ASSERT_EQ(lines.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].offset, c.expected[i].offset) << c.name << " line " << i;
            EXPECT_EQ(lines[i].text, c.expected[i].text) << c.name << " line " << i;
            EXPECT_EQ(lines[i].end, c.expected[i].end) << c.name << " line " << i;
        }
    }
}

// 20000 copies of a 17-byte record that ends in a lone CR give 340000 bytes with no LF, so they
// come back as one line with every CR kept.
TEST(ReadLine, ALongLineWithoutLineEndIsReadWhole) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "gene\tname\tx\tACGT\r";
    auto lines = AllLines(bytes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, bytes);
}

// Field 1 is the id, field 2 the gene and field 4 the sequence, which ends at the next tab or at
// the line's end. Gene and sequence are upper-cased for a to z only and trimmed at both ends:
// spaces and the byte 0x01 go, while 0x7f and 0xe9 stay. A line is a probe only when some byte
// follows the third tab, even if that byte is a tab.
TEST(ProbeFields, IdIsFieldOneGeneFieldTwoAndSequenceFieldFour) {
    struct Case {
        const char* line;
        bool probe;
        const char* gene;
        const char* sequence;
    } cases[] = {
        {"p1\tdnaA\tx\tacgt", true, "DNAA", "ACGT"},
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
    for (const Case& c : cases) {
        ProbeFields fields;
        const bool probe = TakeProbeFields(c.line, fields);
        EXPECT_EQ(probe, c.probe) << c.line;
        if (c.probe) {
            EXPECT_EQ(fields.gene, c.gene) << c.line;
            EXPECT_EQ(fields.sequence, c.sequence) << c.line;
        }
    }
    // The id is trimmed as well.
    ProbeFields fields;
    ASSERT_TRUE(TakeProbeFields(" p1 \tdnaA\tx\tacgt", fields));
    EXPECT_EQ(fields.id, "p1");
}

// SequenceProblem names the first byte that is not a nucleotide code, with its 1-based position,
// and quotes at most 20 bytes followed by "...". In the last case, 20 bytes of ACGT come before
// the X at position 21. AmbiguityCodes lists the codes other than A, C, G, T and U, with a count
// for any code that repeats.
TEST(ProbeFields, ASequenceIsSearchedOnlyWhenEveryLetterIsANucleotideCode) {
    struct Case {
        const char* sequence;
        const char* problem;
        const char* ambiguity;
    } cases[] = {
        {"ACGTACGT", "", ""},
        {"ACGUNNRY", "", "N (2 times), R, Y"},
        {"", "the sequence (field 4) is empty", ""},
        {"72.5",
         "the sequence (field 4) \"72.5\" is not DNA: '7' at position 1 is not a "
         "nucleotide code",
         ""},
        {"ACGT-ACGT",
         "the sequence (field 4) \"ACGT-ACGT\" is not DNA: '-' at position 5 is "
         "not a nucleotide code",
         ""},
        {"ACGTACGTACGTACGTACGTXX",
         "the sequence (field 4) \"ACGTACGTACGTACGTACGT...\" is "
         "not DNA: 'X' at position 21 is not a nucleotide code",
         ""},
    };
    // A sequence of exactly kLongestProbe bases is allowed, while one of 100000000 bases is
    // refused for its length alone.
    EXPECT_EQ(SequenceProblem(std::string(kLongestProbe, 'A')), "");
    EXPECT_EQ(SequenceProblem(std::string(100000000, 'A')),
              "the sequence (field 4) is 100000000 bases long, more than a probe's 10000");
    for (const Case& c : cases) {
        EXPECT_EQ(SequenceProblem(c.sequence), c.problem) << c.sequence;
        if (!*c.problem) {
            EXPECT_EQ(AmbiguityCodes(c.sequence), c.ambiguity) << c.sequence;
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
    // Keeps only the latest count of the phase begun last, so PhaseChanged must come first.
    void PhaseProgress(int64_t done) override { lastProgress[phases.back()] = done; }

    std::vector<RunPhase> phases;
    std::vector<int64_t> totals;
    std::map<RunPhase, int64_t> lastProgress;
};

// A workspace in a temporary folder: a blastall that is a program, a database of one
// volume, and the table and output files.
class PreparationTest : public ::testing::Test {
protected:
    // A path in the temporary folder; File("") is the folder itself with a trailing slash.
    std::string File(const std::string& name) {
        return (dir.path() + QStringLiteral("/")).toStdString() + name;
    }
    // Makes the parent folders and writes the bytes unchanged, replacing any file already there.
    void Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    void WriteInput(const std::string& bytes) { Write("in.txt", bytes); }
    std::string Read(const std::string& name) {
        std::ifstream in(File(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every path lies in the temporary folder. blastall is a shell script its owner may run, and
    // an empty N315.nin is enough for the database to be found as one volume.
    // EveryReasonARunCannotStartIsFound calls this again for each of its cases.
    void SetUp() override {
        settings = DefaultSettings();
        settings.InputFilename = File("in.txt");
        settings.OutputFilename = File("passed.txt");
        settings.FailedFilename = File("failed.txt");
        settings.BlastLocation = File("BLAST/blastall");
        settings.BlastDataLib = File("db/N315");
        Write("BLAST/blastall", "#!/bin/sh\n");
        std::filesystem::permissions(settings.BlastLocation, std::filesystem::perms::owner_all);
        Write("db/N315.nin", "");
    }
    void Prepare() { ASSERT_TRUE(PrepareTable(settings, view, run, table).Empty()); }
    // Runs a preparation that must fail, and returns the message a run stops with.
    std::string PrepareForError() {
        // Returns the first problem, or "no error", so a preparation that succeeds shows as a
        // mismatch.
        const PreparationProblems problems = PrepareTable(settings, view, run, table);
        return problems.Empty() ? "no error" : problems.First();
    }

    QTemporaryDir dir;
    RunSettings settings;
    GeneTable table;
    RecordingObserver view;
    // The gene table's probes point into run.Records.
    PreparedRun run;
};

// One string per record: line, id, gene and sequence, then " skipped: " and the reason for a
// skipped record.
std::vector<std::string> Describe(const std::vector<ProbeRecord>& records) {
    std::vector<std::string> described;
    for (const ProbeRecord& r : records) {
        described.push_back(std::to_string(r.line) + " " + r.id + " " + r.gene + " " + r.sequence +
                            (r.outcome == ProbeOutcome::Skipped ? " skipped: " : "") +
                            r.skipReason);
    }
    return described;
}

TEST_F(PreparationTest, ReadsTheTableIntoRecordsAndTheGeneTable) {
    const std::string input =
        "Id\tGene\tPos\tSequence\r\n"
        "1\tdnaA\t10\tacgtac\r\n"
        "2\tdnaA\t20\tGGGCCC\r\n"
        "3\tdnaA\t30\tacgtac\r\n"   // duplicate of line 2
        "4\tgyrB\t40\tAA***TT\r\n"  // marked: skipped, only counted
        "5\tgyrB\t50\tTTTN\r\n"     // ambiguity code: checked, with a warning
        "\r\n"                      // blank: skipped silently
        "6\trecA\t60\r\n"           // three fields: skipped
        "7\trecA\t70\t65.2\r\n"     // not DNA: skipped
        "8\trecA\t80\tCCCC";        // last line without CR LF
    WriteInput(input);
    // An old passed file, to show that preparation leaves it alone.
    Write("passed.txt", "the last run's passed probes\r\n");
    Prepare();

    // The copy holds every byte of the file; the offsets checked below index into it.
    EXPECT_EQ(run.InputCopy.Data(), input);
    EXPECT_EQ(run.HeaderLine, "Id\tGene\tPos\tSequence\r\n");
    // The outputs are the run's to open: preparation leaves them as they were.
    EXPECT_EQ(Read("passed.txt"), "the last run's passed probes\r\n");
    EXPECT_FALSE(std::filesystem::exists(File("failed.txt")));

    // DNAA, GYRB and RECA; gyrB keeps only TTTN and recA only CCCC.
    EXPECT_EQ(table.Genes().size(), 3u);
    EXPECT_EQ(table.QueueCount(), 3);

    // Every probe remembers where its line is.
    for (const Gene& g : table.Genes()) {
        for (const ProbeRecord* p : g.probes) {
            // The offset and length cut the line out without its line end.
            const std::string line = input.substr(p->lineOffset, p->lineLength);
            ProbeFields fields;
            ASSERT_TRUE(TakeProbeFields(line, fields)) << line;
            EXPECT_EQ(fields.gene, g.name);
            EXPECT_EQ(fields.sequence, p->sequence);
            EXPECT_GE(p, &run.Records.front());
            EXPECT_LE(p, &run.Records.back());
        }
    }
    // Progress counts line bytes (header and line ends left out) against the file size.
    EXPECT_EQ(view.phases, (std::vector<RunPhase>{RunPhase::Grouping}));
    EXPECT_EQ(view.totals[0], static_cast<int64_t>(input.size()));
    // The header's 20 bytes and the 9 CR LF line ends, 2 bytes each, are left out; the last line
    // has no line end.
    EXPECT_EQ(view.lastProgress[RunPhase::Grouping],
              static_cast<int64_t>(input.size()) - 20 - 9 * 2);

    // One record per line with a probe or a reason, in table order, numbered as an editor
    // numbers lines.
    EXPECT_EQ(Describe(run.Records),
              (std::vector<std::string>{
                  "2 1 DNAA ACGTAC", "3 2 DNAA GGGCCC",
                  "4 3 DNAA ACGTAC skipped: the same probe as line 2", "6 5 GYRB TTTN",
                  "8 6 RECA  skipped: fewer than four fields",
                  "9 7 RECA 65.2 skipped: the sequence (field 4) \"65.2\" is not DNA: '6' at "
                  "position 1 is not a nucleotide code",
                  "10 8 RECA CCCC"}));
    const TableSummary& summary = run.Table;
    EXPECT_EQ(summary.lineEnds, LineEnds::CrLf);
    EXPECT_EQ(summary.probes, 4);
    EXPECT_EQ(summary.genes, 3);
    // The duplicate and the starred line are counted but not listed as skipped: the two skipped
    // lines are 8 and 9.
    EXPECT_EQ(summary.duplicates, 1);
    EXPECT_EQ(summary.starred, 1);
    ASSERT_EQ(summary.skipped.size(), 2u);
    EXPECT_EQ(summary.skipped[0].Text(), "line 8: fewer than four fields");
    ASSERT_EQ(summary.warnings.size(), 1u);
    EXPECT_EQ(summary.warnings[0].Text(),
              "line 6: the probe holds the ambiguity code N, which no genome base matches "
              "exactly");
}

TEST_F(PreparationTest, ATableWithLFLineEndsReadsLikeOneWithCRLF) {
    const std::string crlf =
        "Id\tGene\tPos\tSequence\r\n1\tdnaA\t10\tACGT\r\n2\tgyrB\t20\tGGCC\r\n";
    std::string lf = crlf;
    // Drops the CR of each CR LF, so every line end becomes a single LF.
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    std::vector<std::string> records[2];
    LineEnds ends[2];
    int i = 0;
    // The same fixture is prepared twice; the second preparation replaces the first.
    for (const std::string& bytes : {crlf, lf}) {
        WriteInput(bytes);
        Prepare();
        records[i] = Describe(run.Records);
        ends[i++] = run.Table.lineEnds;
        // The header goes out with CR LF either way.
        EXPECT_EQ(run.HeaderLine, "Id\tGene\tPos\tSequence\r\n");
        // The offsets follow the file's own line ends: the second probe starts at byte 38 of the
        // CR LF table and at byte 36 of the LF one.
        const ProbeRecord& second = run.Records[1];
        EXPECT_EQ(bytes.substr(static_cast<size_t>(second.lineOffset),
                               static_cast<size_t>(second.lineLength)),
                  "2\tgyrB\t20\tGGCC");
    }
    EXPECT_EQ(records[0], records[1]);
    EXPECT_EQ(ends[0], LineEnds::CrLf);
    EXPECT_EQ(ends[1], LineEnds::Lf);
}

TEST_F(PreparationTest, ALineOfAHundredMegabytesIsSkippedWithItsReason) {
    // A table cut wrongly, whose sequence column runs on to the end of a huge file.
    WriteInput("Id\tGene\tPos\tSequence\r\n1\tdnaA\t10\t" + std::string(100000000, 'A') +
               "\r\n2\tgyrB\t20\tGGCC\r\n");
    Prepare();
    // Both lines get a record; the huge one is skipped for its length, and the next one is read as
    // usual.
    ASSERT_EQ(run.Records.size(), 2u);
    EXPECT_EQ(run.Records[0].outcome, ProbeOutcome::Skipped);
    EXPECT_EQ(run.Records[0].skipReason,
              "the sequence (field 4) is 100000000 bases long, more than a probe's 10000");
    // A skipped line keeps only the start of what it held.
    EXPECT_LT(run.Records[0].sequence.size(), 1000u);
    EXPECT_EQ(run.Records[1].sequence, "GGCC");
    // Only GGCC counts as a probe.
    EXPECT_EQ(run.Table.probes, 1);
}

// The bytes of an ASCII text as UTF-16, little or big end first, with or without the byte
// order mark.
std::string Utf16(const std::string& text, bool littleEnd, bool mark) {
    std::string bytes;
    // FF FE marks little end first, and FE FF marks big end first.
    if (mark) bytes = littleEnd ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : text) {
        // Each ASCII byte becomes two, with its zero byte after it for little end first and before
        // it otherwise.
        bytes += littleEnd ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
}

// Each case starts from default settings and a fresh SetUp, writes its table and the last run's
// outputs, then spoils one thing. The first problem must be the expected message, and both outputs
// must be left as they were. The sparse file has 2147483648 bytes, one more than the 2147483647
// the message gives as a run's limit.
TEST_F(PreparationTest, EveryReasonARunCannotStartIsFound) {
    const std::string good = "Id\tGene\tPos\tSequence\r\n1\tdnaA\t10\tACGT\r\n";
    const std::string utf16 = "\" is UTF-16 text; save it as plain ASCII/UTF-8 text";
    struct Case {
        const char* name;
        std::string table;
        std::function<void()> spoil;
        std::string error;
    } cases[] = {
        {"only a header", "Id\tGene\tPos\tSequence\r\n", [] {},
         "No probe to check in \"" + File("in.txt") + "\""},
        {"no usable line", "H\r\n1\tg\t2\t\r\n\r\n3\tg\r\n", [] {},
         "No probe to check in \"" + File("in.txt") + "\": line 2: fewer than four fields"},
        {"a misspelt database", good, [this] { settings.BlastDataLib = File("db/N31"); },
         "Blast Database: no BLAST database \"" + File("db/N31") +
             "\" (none of its .nal, .nin or .00.nin files exists)"},
        {"no blastall", good, [this] { settings.BlastLocation = File("none/blastall"); },
         "Blast Location: \"" + File("none/blastall") +
             "\" cannot be found (No such file or directory)"},
        {"a table beyond 32-bit line offsets (a sparse file: nothing is read)", good,
         [this] { std::filesystem::resize_file(File("in.txt"), 2147483648u); },
         "The probe table \"" + File("in.txt") +
             "\" has 2147483648 bytes, more than the 2147483647 a run can check"},
        {"an alias database that lists itself", good,
         [this] {
             // An alias whose DBLIST names itself.
             Write("db/loop.nal", "TITLE loop\nDBLIST loop\n");
             settings.BlastDataLib = File("db/loop");
         },
         "Blast Database: \"" + File("db/loop.nal") + "\" lists itself through its aliases"},
        {"two alias databases that list each other, beside a good one", good,
         [this] {
             // a lists the good N315 and b, and b lists a back, so the loop is found even though a
             // good volume is listed too.
             Write("db/a.nal", "TITLE a\nDBLIST N315 \"b\"\n");
             Write("db/b.nal", "TITLE b\nDBLIST a\n");
             settings.BlastDataLib = File("db/a");
         },
         "Blast Database: \"" + File("db/a.nal") + "\" lists itself through its aliases"},
        // blastn reads a volume cut short past its end without a word, and judges every probe
        // on part of the genome.
        {"a database whose bases were cut short", good,
         [this] {
             // Two sequences of 800 bases each go through makeblastdb, found by LocateProgram, and
             // the sequence file it makes is then cut to 100 bytes.
             Write("db/cut.fa", ">g1 one\n" + std::string(400, 'A') + std::string(400, 'C') +
                                    "\n>g2 two\n" + std::string(800, 'G') + "\n");
             const ChildResult made =
                 RunChild(LocateProgram("makeblastdb"),
                          {"-in", File("db/cut.fa"), "-dbtype", "nucl", "-out", File("db/cut")},
                          ChildOptions{});
             ASSERT_TRUE(made.exited && made.exitStatus == 0) << made.Describe();
             std::filesystem::resize_file(File("db/cut.nsq"), 100);
             settings.BlastDataLib = File("db/cut");
         },
         "Blast Database: " + File("db/cut.nsq") + " has 100 bytes where its index " +
             File("db/cut") + ".nin says 403: it was cut short"},
        {"an endless device as the table", good, [this] { settings.InputFilename = "/dev/zero"; },
         "Cannot open file \"/dev/zero\": it is a device, not a file"},
        {"a pipe as the table, which no one writes", good,
         [this] {
             // A named pipe, readable and writable by its owner, that no process writes.
             ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
             settings.InputFilename = File("fifo");
         },
         "Cannot open file \"" + File("fifo") + "\": it is a pipe, not a file"},
        {"a UTF-16 table, as Windows saves \"Unicode\"", Utf16(good, true, true), [] {},
         "The probe table \"" + File("in.txt") + utf16},
        {"a UTF-16 table, big end first, without a byte order mark", Utf16(good, false, false),
         [] {}, "The probe table \"" + File("in.txt") + utf16},
        {"a table of CR-only line ends", "Id\tGene\tPos\tSequence\r1\tdnaA\t10\tACGT\r", [] {},
         "The probe table \"" + File("in.txt") +
             "\" has CR-only line ends (old Mac); save it with LF or CR LF line ends"},
        {"a pipe as the passed-probe file, which no one reads", good,
         [this] {
             // A named pipe that no process reads, given as the passed-probe file.
             ASSERT_EQ(::mkfifo(File("out-fifo").c_str(), 0600), 0);
             settings.OutputFilename = File("out-fifo");
         },
         "Passed Probe Output File: \"" + File("out-fifo") +
             "\" cannot be written: it is a pipe, not a file"},
        {"a device as the failed-gene file", good,
         [this] { settings.FailedFilename = "/dev/null"; },
         "Failed Gene Output File: \"/dev/null\" cannot be written: it is a device, not a file"},
        {"the passed-probe file is the probe table", good,
         [this] { settings.OutputFilename = File("in.txt"); },
         "Passed Probe Output File: \"" + File("in.txt") +
             "\" is also the Array Designer Output File; every file of a run must be one of its "
             "own"},
        {"the failed-gene file is the passed-probe file through a link", good,
         [this] {
             // link points at the temporary folder itself, so link/passed.txt is the passed-probe
             // file under another path.
             std::filesystem::create_directory_symlink(dir.path().toStdString(), File("link"));
             settings.FailedFilename = File("link/passed.txt");
         },
         "Failed Gene Output File: \"" + File("link/passed.txt") +
             "\" is also the Passed Probe Output File; every file of a run must be one of its "
             "own"},
        {"an output folder that does not exist", good,
         [this] { settings.FailedFilename = File("gone/failed.txt"); },
         "Failed Gene Output File: the folder \"" + File("gone") + "\" of \"" +
             File("gone/failed.txt") + "\" cannot be written (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is called again to reset the paths and rewrite blastall and N315.nin after the
        // previous case's spoiling; files made by earlier cases stay in the folder.
        settings = DefaultSettings();
        SetUp();
        WriteInput(c.table);
        Write("passed.txt", "the last run's passed probes\r\n");
        Write("failed.txt", "the last run's failed genes\r\n");
        // The spoiling comes after the files are written, so it can change them.
        c.spoil();
        EXPECT_EQ(PrepareForError(), c.error);
        EXPECT_EQ(Read("passed.txt"), "the last run's passed probes\r\n");
        EXPECT_EQ(Read("failed.txt"), "the last run's failed genes\r\n");
    }
}

// The message for a missing input ends with the system's reason and no full stop, while the
// message as displayed ends with one.
TEST_F(PreparationTest, AMissingInputNamesItsFullPath) {
    settings.InputFilename = File("missing.txt");
    const std::string error = PrepareForError();
    EXPECT_EQ(error, "Cannot open file \"" + File("missing.txt") + "\". No such file or directory");
    EXPECT_EQ(DisplayMessage(error).back(), '.');
}

// The first table's genes, header and records are all gone after the second preparation.
TEST_F(PreparationTest, ASecondPreparationReplacesTheFirst) {
    WriteInput("H\r\n1\tg\tx\tAC\r\n2\th\tx\tGG\r\n");
    Prepare();
    WriteInput("H2\r\n1\tk\tx\tTT\r\n");
    Prepare();
    EXPECT_EQ(table.QueueCount(), 1);
    EXPECT_EQ(table.Genes().front().name, "K");
    EXPECT_EQ(run.HeaderLine, "H2\r\n");
    EXPECT_EQ(run.Records.size(), 1u);
}

// The three forms a database takes: one volume (.nin), several volumes (.00.nin) or an alias
// (.nal), each found from an empty file.
TEST_F(PreparationTest, DatabasesOfOneVolumeSeveralVolumesOrAnAlias) {
    for (const char* file : {"db/one.nin", "db/many.00.nin", "db/alias.nal"}) {
        Write(file, "");
    }
    // An alias of aliases that meet again without a loop.
    Write("db/both.nal", "TITLE both\nDBLIST one many alias\n");
    // twice names both twice, once quoted; reaching a database again by another path is not a
    // loop.
    Write("db/twice.nal", "TITLE twice\nDBLIST both \"both\"\n");
    for (const char* name : {"one", "many", "alias", "both", "twice"}) {
        settings.BlastDataLib = File(std::string("db/") + name);
        EXPECT_TRUE(CheckRunPaths(settings).empty()) << name;
    }
    // Relative names are taken against the current folder, as blastall's folder sees them.
    const auto cwd = std::filesystem::current_path();
    // Relative names are taken from here, the temporary folder; db/two has no file, so one problem
    // is found.
    std::filesystem::current_path(File(""));
    settings.BlastLocation = "BLAST/blastall";
    settings.BlastDataLib = "db/one";
    EXPECT_TRUE(CheckRunPaths(settings).empty());
    settings.BlastDataLib = "db/two";
    EXPECT_EQ(CheckRunPaths(settings).size(), 1u);
    // Restores the folder that the other tests start in.
    std::filesystem::current_path(cwd);
}

}  // namespace
