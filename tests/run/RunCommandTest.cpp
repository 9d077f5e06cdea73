// pembrask-cli run on a small table of the example, with the real blastall layer.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include "cli/Cli.h"
#include "genedb/TextFile.h"
#include "process/ChildProcess.h"
#include "tests/run/RunFixture.h"

using namespace pembrask;
using pembrask::testing::ReadAll;

namespace {

class RunCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path().toStdString();
        // PEMBRASK_BINARY_DIR comes from the build; the tests take blastall from its
        // test-workspace folder and the N315 database from its db folder.
        const std::string workspace = std::string(PEMBRASK_BINARY_DIR) + "/test-workspace";
        std::ofstream(root + "/probes.txt", std::ios::binary)
            << "Probe ID\tGene\tPosition\tSequence\r\n"
               "p1\tN315_0098\t271\tTGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT\r\n"
               "p2\tN315_0042\t142\tACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG\r\n"
               "p3\tN315_0151\t31\tCAGTATTTTTATCCGGAATATGTATCTTCTGCGACGTTACCAACTCAATT\r\n"
               "p5\tN315_0151\t71.5\r\n"
               "p4\tN315_0151\t311\tAGATTCTTGTTTACTCTAATCCACCAATCTTGCCATTAATACCAGACGTT\r\n";
        // The keys are grouped under [Software/Pembrask] and [Software/Pembrask/BLAST]. Tests
        // change single keys with --set, such as BLAST/Get All Probes=1, rather than rewriting
        // this file.
        std::ofstream(root + "/settings.ini") << "[Software/Pembrask]\n"
                                                 "Input Filename="
                                              << root
                                              << "/probes.txt\n"
                                                 "Output Filename="
                                              << root
                                              << "/passed.txt\n"
                                                 "Failed Filename="
                                              << root
                                              << "/failed.txt\n"
                                                 "[Software/Pembrask/BLAST]\n"
                                                 "BLAST Location="
                                              << workspace
                                              << "/BLAST/blastall\n"
                                                 "BLAST Data Lib="
                                              << workspace
                                              << "/db/N315\n"
                                                 "Get All Probes=0\n";
    }

    // Every call becomes "run --config <root>/settings.ini" followed by the given arguments. Both
    // streams are emptied first, so each call's output is checked on its own and not mixed with an
    // earlier run's.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"run", "--config", root + "/settings.ini"});
        out.str("");
        err.str("");
        return cli::RunCli(args, out, err);
    }

    // QTemporaryDir removes its folder, and everything the tests wrote there, when the fixture is
    // destroyed.
    QTemporaryDir dir;
    std::string root;
    // These capture what RunCli writes to standard output and standard error.
    std::ostringstream out, err;
};

// The summary counts genes: N315_0098 and N315_0151 pass, and N315_0042 fails. It counts probes by
// status, so the three probes of N315_0151 appear as p4 passed, p3 not tested and p5 skipped.
TEST_F(RunCommandTest, RunsTheTableAndWritesTheResultsTable) {
    ASSERT_EQ(Run({"--results", root + "/results.tsv"}), 0) << err.str();
    EXPECT_EQ(out.str(),
              "Genes: 2 passed, 1 failed (1 loop)\n"
              "Probes by status:\n"
              "  2\tPassed\n"
              "  1\tFailed Specificity: Condition\n"
              "  1\tNot tested\n"
              "Skipped lines: 1\n"
              "  line 5: fewer than four fields\n"
              "Duplicates dropped: 0\n"
              "Lines marked \"***\": 0\n"
              "Own target on another gene: 0 probes\n"
              "Accepted probes: " +
                  root +
                  "/passed.txt\n"
                  "Failed genes: " +
                  root +
                  "/failed.txt\n"
                  "Results table: " +
                  root +
                  "/results.tsv\n"
                  "Report: " +
                  root + "/passed.report.html\n");
    // The skip warning and the line that totals skips and warnings must appear next to each other
    // in this order.
    EXPECT_NE(err.str().find("pembrask-cli: line 5: skipped: fewer than four fields\n"
                             "pembrask-cli: 1 line skipped, 0 warnings\n"),
              std::string::npos)
        << err.str();
    // This progress line on standard error shows that a search actually ran.
    EXPECT_NE(err.str().find("Loop 1 Number of Input to Blast"), std::string::npos) << err.str();
    // failed.txt holds only the names of failed genes, each ending in CRLF.
    EXPECT_EQ(ReadAll(root + "/failed.txt"), "N315_0042\r\n");
    // Table order, with the skipped line and the probe never tried.
    const std::string results = ReadAll(root + "/results.tsv");
    EXPECT_EQ(
        results.substr(results.find('\n') + 1),
        "Line\tProbe\tGene\tSequence\tOutcome\tStatus\tFirst Hit\tLoop\tFirst Hit Is Gene\t"
        "Rejected By\tRejected At\tNote\n"
        "2\tp1\tN315_0098\tTGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT\tPassed\tPassed\t"
        "N315_0098\t1\tyes\t\t\t\n"
        "3\tp2\tN315_0042\tACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG\tFailed\t"
        "Failed Specificity: Condition\tN315_0042\t1\tyes\t"
        "N315_0081 N315_0081 hypothetical protein\t1-50\t\n"
        "4\tp3\tN315_0151\tCAGTATTTTTATCCGGAATATGTATCTTCTGCGACGTTACCAACTCAATT\tNot tested\t"
        "\t\t\t\t\t\t\n"
        "5\tp5\tN315_0151\t\tSkipped\tfewer than four fields\t\t\t\t\t\t\n"
        "6\tp4\tN315_0151\tAGATTCTTGTTTACTCTAATCCACCAATCTTGCCATTAATACCAGACGTT\tPassed\tPassed\t"
        "N315_0151\t1\tyes\t\t\t\n");
    // rfind(prefix, 0) == 0 is the test for "starts with"; the results file must open with this
    // comment line.
    EXPECT_EQ(results.rfind("# Pembrask results: table ", 0), 0u) << results;
}

// check and run count the lines they do not check alike, and name each: a line without a
// probe, a probe its gene already has (naming the line it repeats), a line marked "***".
TEST_F(RunCommandTest, CheckAndRunCountAndNameTheLinesTheyLeaveAlike) {
    std::ofstream(root + "/probes.txt", std::ios::binary)
        << "Probe ID\tGene\tPosition\tSequence\r\n"
           "p1\tN315_0098\t271\tTGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT\r\n"
           "p5\tN315_0151\t71.5\r\n"
           "p1b\tN315_0098\t271\ttgggacttattcagatctatcccttcattagaaatcgataacgcgtctgt\r\n"
           "p6\tN315_0151\t9\t***\r\n"
           "p1c\tN315_0098\t271\tTGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT\r\n";
    // The same block must appear in the output of run and of check, so both commands count and
    // name the lines they leave out in the same way.
    const std::string counted = "Skipped lines: 1\n"
                                "  line 3: fewer than four fields\n"
                                "Duplicates dropped: 2\n"
                                "  line 4: the same probe as line 2\n"
                                "  line 6: the same probe as line 2\n"
                                "Lines marked \"***\": 1\n";
    // The run uses the fixture's settings unchanged.
    ASSERT_EQ(Run({}), 0) << err.str();
    EXPECT_NE(out.str().find(counted), std::string::npos) << out.str();
    std::ostringstream checkOut, checkErr;
    // Only check's text is compared here; its exit status is not asserted.
    cli::RunCli({"check", "--config", root + "/settings.ini"}, checkOut, checkErr);
    EXPECT_NE(checkOut.str().find(counted), std::string::npos) << checkOut.str();
}

// check reads the files of the database a run would search: a copy of the example database
// with a file cut short is found out (blastn would read past its end without a word), and
// blastdbcheck runs when it is installed.
TEST_F(RunCommandTest, CheckFindsADatabaseWithAFileCutShort) {
    namespace fs = std::filesystem;
    // The workspace's database is copied per case under root, so a file can be cut short without
    // harming the shared copy.
    const std::string workspace = std::string(PEMBRASK_BINARY_DIR) + "/test-workspace";
    std::string config = ReadAll(root + "/settings.ini");
    // The replaced length, workspace.size() + 8, covers the workspace path plus "/db/N315", which
    // is 8 characters, so the whole database path is swapped for root/db/N315.
    config.replace(config.find(workspace + "/db/N315"), workspace.size() + 8, root + "/db/N315");
    std::ofstream(root + "/settings.ini") << config;
    // This runs check and joins its standard output and standard error into text, so an expected
    // fragment may come from either stream.
    const auto check = [this](std::string& text) {
        std::ostringstream checkOut, checkErr;
        const int status =
            cli::RunCli({"check", "--config", root + "/settings.ini"}, checkOut, checkErr);
        text = checkOut.str() + checkErr.str();
        return status;
    };
    // PATH is saved so that the one case that hides blastdbcheck can restore it.
    const std::string path = getenv("PATH");
    // Each entry in said is a fragment that must appear in check's text. The word VOLUME in a
    // fragment is replaced by the path of the database volume before searching.
    struct Case {
        const char* name;
        const char* cut;  // the file cut to half its size, or none
        std::string PATH;
        int status;
        std::vector<std::string> said;
    } cases[] = {
        {"the example database",
         nullptr,
         path,
         0,
         {"Database files: 1 volume, of the sizes their index gives\n", "blastdbcheck (",
          "): no damage found", "A run can start.\n"}},
        {"bases cut short",
         ".nsq",
         path,
         1,
         {"Blast Database: VOLUME.nsq has ", " bytes where its index VOLUME.nin says ",
          ": it was cut short\n",
          "blastdbcheck ("}},
        {"definition lines cut short, no blastdbcheck",
         ".nhr",
         "/nowhere",
         1,
         {"Blast Database: VOLUME.nhr has ",
          "blastdbcheck: not available (Debian package ncbi-blast+)"}},
    };
    // Each case starts from a fresh copy of the database, so a file cut in one case does not carry
    // over into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root + "/db");
        fs::create_directories(root + "/db");
        fs::copy(workspace + "/db", root + "/db", fs::copy_options::recursive);
        // The volume that makedb's alias names (or the database itself, made otherwise).
        std::string volume = root + "/db/N315";
        // If an alias file exists, the volume is named after "DBLIST " (7 characters) up to the
        // end of that line. For example, "DBLIST vol\n" gives root/db/vol. Without an alias, the
        // database path itself is the volume.
        if (fs::exists(volume + ".nal")) {
            const std::string alias = ReadAll(volume + ".nal");
            const size_t list = alias.find("DBLIST ") + 7;
            volume = root + "/db/" + alias.substr(list, alias.find('\n', list) - list);
        }
        // The chosen file keeps half its size, for example 1000 bytes become 500, so it is shorter
        // than its index says.
        if (c.cut) {
            const std::string cut = volume + c.cut;
            fs::resize_file(cut, fs::file_size(cut) / 2);
        }
        // PATH is changed only around the check call and restored at once, so the copying steps
        // and later tests see the original value.
        setenv("PATH", c.PATH.c_str(), 1);
        std::string text;
        const int status = check(text);
        setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(status, c.status) << text;
        for (std::string said : c.said) {
            // Each occurrence of the 6-letter VOLUME is replaced in turn until none is left.
            for (size_t at; (at = said.find("VOLUME")) != std::string::npos;) {
                said.replace(at, 6, volume);
            }
            EXPECT_NE(text.find(said), std::string::npos) << said << " in\n" << text;
        }
    }
}

// The report path contains a space. The default report, passed.report.html, must not be made when
// --report names another file.
TEST_F(RunCommandTest, TheReportGoesWhereAskedAndOneThatCannotBeWrittenIsAnError) {
    ASSERT_EQ(Run({"--report", root + "/run report.html"}), 0) << err.str();
    // The leading newline makes the match start at the beginning of a line.
    EXPECT_NE(out.str().find("\nReport: " + root + "/run report.html\n"), std::string::npos);
    const std::string page = ReadAll(root + "/run report.html");
    // The page must carry the gene counts in elements whose ids are genes-passed and genes-failed.
    EXPECT_NE(page.find("<span id=\"genes-passed\">2</span> passed, <span "
                        "id=\"genes-failed\">1</span> failed"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root + "/passed.report.html"));

}

// Every file a run or a judging again writes is checked before the first search: the report,
// the results table and the kept reports may not be the table, an output or each other
// (links resolved), and their folders must take files. A refused command leaves every file as
// it was, and makes none.
TEST_F(RunCommandTest, OutputPathsThatWouldDestroyAFileAreRefusedBeforeAnySearch) {
    namespace fs = std::filesystem;
    // A first successful run creates results.tsv, the kept reports and the default report, so the
    // refused commands below have existing files they could damage.
    ASSERT_EQ(Run({"--results", root + "/results.tsv", "--keep-reports", root + "/kept"}), 0)
        << err.str();
    // link.html is a symbolic link to the table; the case that uses it expects a refusal because
    // links are resolved.
    fs::create_symlink(root + "/probes.txt", root + "/link.html");
    const std::vector<std::string> files = {"probes.txt", "passed.txt", "failed.txt",
                                            "results.tsv", "passed.report.html"};
    // The contents of every protected file are recorded, so each refused case can be checked for
    // leaving them unchanged.
    std::map<std::string, std::string> before;
    for (const std::string& file : files) before[file] = ReadAll(root + "/" + file);
    // The number of entries in the kept folder, used to check that no refused command adds a
    // report.
    const size_t keptBefore = std::distance(fs::directory_iterator(root + "/kept"), {});
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const std::string r = root + "/";
    // Most fragments end at "is also the", leaving out which role the other file plays. The
    // --resume case shows the clash is found when continuing a run too.
    const Case cases[] = {
        {{"run", "--report", r + "probes.txt"}, "Run report: \"" + r + "probes.txt\" is also the"},
        {{"run", "--report", r + "passed.txt"}, "Run report: \"" + r + "passed.txt\" is also the"},
        {{"run", "--report", r + "failed.txt"}, "Run report: \"" + r + "failed.txt\" is also the"},
        {{"run", "--report", r + "link.html"}, "Run report: \"" + r + "link.html\" is also the"},
        {{"run", "--results", r + "results.tsv", "--report", r + "results.tsv"},
         "Run report: \"" + r + "results.tsv\" is also the Results table"},
        {{"run", "--results", r + "results.tsv", "--resume", "--report", r + "results.tsv"},
         "Run report: \"" + r + "results.tsv\" is also the Results table"},
        {{"run", "--report", r + "missing/report.html"},
         "Run report: the folder \"" + r + "missing\" of \"" + r +
             "missing/report.html\" cannot be written (No such file or directory)"},
        {{"run", "--results", r + "missing/results.tsv"},
         "Results table: the folder \"" + r + "missing\" of \"" + r +
             "missing/results.tsv\" cannot be written (No such file or directory)"},
        {{"run", "--keep-reports", r + "kept", "--report", r + "kept/2_N315_0098.txt"},
         "Run report: \"" + r + "kept/2_N315_0098.txt\" lies in the folder of kept reports"},
        {{"rejudge", "--reports", r + "kept", "--report", r + "probes.txt"},
         "Run report: \"" + r + "probes.txt\" is also the"},
        {{"rejudge", "--reports", r + "kept", "--results", r + "passed.txt"},
         "Results table: \"" + r + "passed.txt\" is also the"},
        {{"rejudge", "--reports", r + "kept", "--report", r + "missing/report.html"},
         "Run report: the folder \"" + r + "missing\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // --config goes right after the command word, so a case becomes, for example, "run
        // --config <ini> --report ...".
        args.insert(args.begin() + 1, {"--config", root + "/settings.ini"});
        out.str("");
        err.str("");
        // Every refused command must end with status 1.
        EXPECT_EQ(cli::RunCli(args, out, err), 1) << c.said;
        EXPECT_NE(err.str().find("pembrask-cli: " + c.said), std::string::npos)
            << c.said << "\nin: " << err.str();
        // With no "Loop" line on standard error, no search has started.
        EXPECT_EQ(err.str().find("Loop"), std::string::npos) << "searched: " << c.said;
        for (const std::string& file : files) {
            EXPECT_EQ(ReadAll(root + "/" + file), before[file]) << file << ", " << c.said;
        }
        EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(root + "/kept"), {})),
                  keptBefore)
            << c.said;
        // The refusal about a folder that does not exist must not create that folder.
        EXPECT_FALSE(fs::exists(root + "/missing")) << c.said;
    }
}

// The status and first hit that `explain` gives, from its text.
std::pair<std::string, std::string> Explained(const std::string& text) {
    // kHit marks the first-hit line that explain prints.
    const std::string kHit = "\nFirst hit (hit summary): ";
    const size_t status = text.find("\nStatus: ");
    const size_t hit = text.find(kHit);
    // If either label is missing, the pair {"?", text} makes a failed comparison show the whole
    // text.
    if (status == std::string::npos || hit == std::string::npos) return {"?", text};
    // 9 is the length of "\nStatus: ". Each value runs from the end of its label to the next
    // newline.
    return {text.substr(status + 9, text.find('\n', status + 1) - status - 9),
            text.substr(hit + kHit.size(), text.find('\n', hit + 1) - hit - kHit.size())};
}

TEST_F(RunCommandTest, KeptReportsExplainEveryProbeAsTheRunJudgedIt) {
    const std::string kept = root + "/reports";
    ASSERT_EQ(Run({"--results", root + "/results.tsv", "--keep-reports", kept}), 0) << err.str();
    // The results table from the run with kept reports is read back row by row.
    std::istringstream rows(ReadAll(root + "/results.tsv"));
    std::string row;
    int explained = 0;
    while (std::getline(rows, row)) {
        std::vector<std::string> f;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
        // Only rows with at least seven fields and an outcome of Passed or Failed are used. This
        // passes over the comment line, the column header, the not-tested row and the skipped row,
        // leaving p1, p2 and p4.
        if (f.size() < 7 || (f[4] != "Passed" && f[4] != "Failed")) continue;
        // A kept report, explained with the length its own "(50 letters)" gives.
        const std::string report = kept + "/" + f[0] + "_" + f[2] + ".txt";
        out.str("");
        err.str("");
        ASSERT_EQ(cli::RunCli({"explain", report, "--config", root + "/settings.ini"}, out, err), 0)
            << err.str();
        // Column 5 is the status and column 6 the first hit, and the explanation must give both
        // exactly as the run recorded them.
        EXPECT_EQ(Explained(out.str()), std::make_pair(f[5], f[6])) << row;
        // The same line searched anew.
        out.str("");
        // With --line, explain searches the table line again instead of reading a kept report.
        // Standard error is not emptied here, so an error message would follow earlier text.
        ASSERT_EQ(
            cli::RunCli({"explain", "--line", f[0], "--config", root + "/settings.ini"}, out, err),
            0)
            << err.str();
        EXPECT_EQ(Explained(out.str()), std::make_pair(f[5], f[6])) << row;
        ++explained;
    }
    // Three rows are expected: the two passed probes and the one failed probe.
    EXPECT_EQ(explained, 3);
    // A kept report cut short is explained from what it holds, with a warning and status 3;
    // so is a report that ends before the database footer, kept or not.
    const std::string first = kept + "/2_N315_0098.txt";
    const std::string whole = ReadAll(first);
    // loose.txt keeps the report only up to its "  Database: " footer.
    std::ofstream(root + "/loose.txt") << whole.substr(0, whole.find("  Database: "));
    // The kept report loses only its last character.
    std::ofstream(first) << whole.substr(0, whole.size() - 1);
    for (const std::string& report : {first, root + "/loose.txt"}) {
        out.str("");
        err.str("");
        // Both truncated reports are still explained, but with status 3.
        EXPECT_EQ(cli::RunCli({"explain", report, "--config", root + "/settings.ini"}, out, err),
                  3)
            << report;
        EXPECT_NE(err.str().find("pembrask-cli: explain: warning: \"" + report +
                                 "\" is not a whole report ("),
                  std::string::npos)
            << err.str();
        EXPECT_NE(out.str().find("Status: "), std::string::npos) << out.str();
    }
    // A skipped line is not searched, and says why.
    err.str("");
    EXPECT_EQ(cli::RunCli({"explain", "--line", "5", "--config", root + "/settings.ini"}, out, err),
              1);
    EXPECT_NE(err.str().find("line 5 of \"" + root +
                             "/probes.txt\" is skipped: fewer than four "
                             "fields"),
              std::string::npos)
        << err.str();
}

// The rows' status and "First Hit Is Gene", in table order.
std::vector<std::string> StatusesAndAnswers(const std::string& results) {
    // The tab-split cells are kept only for rows with at least nine fields that are neither the
    // "Line" header nor a "#" comment. Each kept row gives "status<TAB>answer", for example
    // "Passed\tyes".
    std::istringstream rows(results);
    std::vector<std::string> got;
    for (std::string row; std::getline(rows, row);) {
        std::vector<std::string> f;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
        if (f.size() >= 9 && f[0] != "Line" && f[0][0] != '#') got.push_back(f[5] + "\t" + f[8]);
    }
    return got;
}

// A probe of gene N315_0098 listed under N315_0042: the alignment judged as its own target is
// on the wrong gene. The comparison ignores case and fails the probe unless "First Hit Must Be
// The Gene" is switched off. Against a whole genome, whose title names no gene, nothing can be
// told: the run says so once, and the verdicts are the rules' alone.
TEST_F(RunCommandTest, TheOwnTargetIsComparedWithTheProbesGene) {
    namespace fs = std::filesystem;
    const std::string p1 = "TGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT";
    const std::string p2 = "ACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG";
    // "wrong" puts p1's sequence under N315_0042. "lower" names its own gene in lower case. "own"
    // is p2 under its own gene.
    std::ofstream(root + "/probes.txt", std::ios::binary)
        << "Probe ID\tGene\tPosition\tSequence\r\n"
        << "wrong\tN315_0042\t271\t" << p1 << "\r\n"
        << "lower\tn315_0098\t271\t" << p1 << "\r\n"
        << "own\tN315_0042\t142\t" << p2 << "\r\n";
    // The whole genome as one record, titled as the genome's FASTA titles it.
    std::string genome, error;
    // If the genome file cannot be read, the test stops and shows the error text.
    ASSERT_TRUE(genedb::ReadTextFile(
        "/usr/share/doc/ragout/examples/S.Aureus/references/N315.fasta.gz", genome, error))
        << error;
    fs::create_directories(root + "/genome");
    std::ofstream(root + "/genome/N315.fasta") << genome;
    // makeblastdb builds a nucleotide database named N315g from the one-record file, so its titles
    // name the genome rather than genes.
    const ChildResult made =
        RunChild(LocateProgram("makeblastdb"),
                 {"-in", root + "/genome/N315.fasta", "-dbtype", "nucl", "-out", root + "/genome/N315g"},
                 root, 0);
    ASSERT_TRUE(made.exited && made.exitStatus == 0) << made.errorText;

    // The two cases expect the same count, 1 probe, and differ only in the verdict for "wrong": it
    // fails on its target with the switch on and passes with it off.
    struct Case {
        const char* name;
        std::vector<std::string> set;
        std::vector<std::string> statusAndAnswer;  // of wrong, lower and own
        const char* count;
    } cases[] = {
        {"switch on, as it is by default",
         {},
         {"Failed Sensitivity: Target\tno", "Passed\tyes", "Failed Specificity: Condition\tyes"},
         "Own target on another gene: 1 probes\n"},
        {"switch off",
         {"--set", "BLAST/First Hit Must Be The Gene=0"},
         {"Passed\tno", "Passed\tyes", "Failed Specificity: Condition\tyes"},
         "Own target on another gene: 1 probes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Get All Probes=1 is set in both cases so that all three probes appear with a verdict.
        std::vector<std::string> args = {"--results", root + "/results.tsv", "--set",
                                         "BLAST/Get All Probes=1"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        ASSERT_EQ(Run(args), 0) << err.str();
        EXPECT_NE(out.str().find(c.count), std::string::npos) << out.str();
        EXPECT_EQ(StatusesAndAnswers(ReadAll(root + "/results.tsv")), c.statusAndAnswer);
        // Against the gene database, no note about titles is printed.
        EXPECT_EQ(err.str().find("note:"), std::string::npos) << err.str();
    }

    // The genome: the same verdicts with the switch on and off, nothing told.
    std::vector<std::string> statuses[2];
    // The switch is on in the first pass and off in the second. Each pass stores its rows at the
    // index equal to the switch value.
    for (const int on : {1, 0}) {
        ASSERT_EQ(Run({"--results", root + "/results.tsv", "--set", "BLAST/Get All Probes=1",
                       "--set", "BLAST/BLAST Data Lib=" + root + "/genome/N315g", "--set",
                       "BLAST/First Hit Must Be The Gene=" + std::to_string(on)}),
                  0)
            << err.str();
        statuses[on] = StatusesAndAnswers(ReadAll(root + "/results.tsv"));
        ASSERT_EQ(statuses[on].size(), 3u);
        for (const std::string& row : statuses[on]) {
            // Against the genome, every row answers "cannot tell" in the First Hit Is Gene column.
            EXPECT_EQ(row.substr(row.find('\t') + 1), "cannot tell") << row;
        }
        EXPECT_NE(out.str().find("Own target on another gene: 0 probes (cannot tell for 3)\n"),
                  std::string::npos)
            << out.str();
        const bool told = err.str().find("pembrask-cli: note: The database's titles name none of "
                                         "the table's genes") != std::string::npos;
        // The note about titles appears only when the switch is on.
        EXPECT_EQ(told, on == 1) << err.str();
    }
    // The verdicts must not depend on the switch when nothing can be told.
    EXPECT_EQ(statuses[0], statuses[1]);
}

// A run interrupted before the results table had "First Hit Is Gene" is continued: its rows
// stand with "cannot tell", the probes judged now tell.
TEST_F(RunCommandTest, AJournalWithoutTheFirstHitColumnIsResumed) {
    // A complete run supplies the results table and passed.txt, which are then cut back to what an
    // older, interrupted run would have left.
    ASSERT_EQ(Run({"--results", root + "/results.tsv"}), 0) << err.str();
    // What such a run left when killed before p4 (line 6) was recorded.
    std::istringstream rows(ReadAll(root + "/results.tsv"));
    std::string old;
    for (std::string row; std::getline(rows, row);) {
        // The comment line loses ", complete" and what follows it, and is marked as stopped, so
        // the table counts as an unfinished run.
        if (row.rfind("# Pembrask", 0) == 0) {
            row = row.substr(0, row.find(", complete")) + ", stopped before the end";
        } else if (row.rfind("6\t", 0) == 0) {
            continue;
        } else {
            // The first eight columns, as such a run wrote them.
            size_t cut = 0;
            // cut ends up just past the eighth tab, and resize(cut - 1) keeps eight columns. For a
            // 12-column row, this drops First Hit Is Gene and the three columns after it.
            for (int field = 0; field < 8; ++field) cut = row.find('\t', cut) + 1;
            row.resize(cut - 1);
        }
        old += row + "\n";
    }
    std::ofstream(root + "/results.tsv", std::ios::binary) << old;
    // p4 is removed from passed.txt so the outputs agree with the shortened table.
    const std::string passed = ReadAll(root + "/passed.txt");
    const std::string p4 = "p4\tN315_0151\t311\tAGATTCTTGTTTACTCTAATCCACCAATCTTGCCATTAATACCAGACGTT\r\n";
    ASSERT_NE(passed.find(p4), std::string::npos);
    std::string withoutP4 = passed;
    withoutP4.erase(withoutP4.find(p4), p4.size());
    std::ofstream(root + "/passed.txt", std::ios::binary) << withoutP4;

    ASSERT_EQ(Run({"--results", root + "/results.tsv", "--resume"}), 0) << err.str();
    // After the resume, passed.txt matches the complete run's lines after the header.
    EXPECT_EQ(pembrask::testing::LinesAfterHeader(ReadAll(root + "/passed.txt"), true),
              pembrask::testing::LinesAfterHeader(passed, true));
    const std::string results = ReadAll(root + "/results.tsv");
    // Rows from the interrupted run stand with "cannot tell", while p4, judged during the resume,
    // answers "yes". Each fragment is anchored by its first hit, loop 1 and the empty trailing
    // columns.
    for (const char* row : {"\tN315_0098\t1\tcannot tell\t\t\t\n",
                            "\tN315_0042\t1\tcannot tell\t\t\t\n", "\tN315_0151\t1\tyes\t\t\t\n"}) {
        EXPECT_NE(results.find(row), std::string::npos) << row << " in\n" << results;
    }
}

TEST_F(RunCommandTest, PathsWithBlanksQuotesDollarsAndNonAsciiLetters) {
    // Table, outputs, blastall and database all under a folder with an awkward name, named
    // in a --config file written in UTF-8.
    namespace fs = std::filesystem;
    // The folder name contains a space, a dollar sign, single quotes and a two-byte UTF-8
    // sequence.
    const std::string odd = root + "/my work $HOME 'q' \xc3\xa9";
    const std::string workspace = std::string(PEMBRASK_BINARY_DIR) + "/test-workspace";
    fs::create_directories(odd + "/BLAST");
    fs::create_directories(odd + "/db two");
    fs::copy_file(workspace + "/BLAST/blastall", odd + "/BLAST/blastall");
    fs::copy(workspace + "/db", odd + "/db two", fs::copy_options::recursive);
    fs::copy_file(root + "/probes.txt", odd + "/probes.txt");
    // This file uses [General] and [BLAST] groups. The run succeeds and writes failed.txt in the
    // odd folder, so these settings are the ones that take effect.
    std::ofstream(root + "/odd.ini") << "[General]\nInput Filename=" << odd << "/probes.txt\n"
                                     << "Output Filename=" << odd << "/passed.txt\n"
                                     << "Failed Filename=" << odd << "/failed.txt\n"
                                     << "[BLAST]\nBLAST Location=" << odd << "/BLAST/blastall\n"
                                     << "BLAST Data Lib=" << odd << "/db two/N315\n"
                                     << "Get All Probes=0\n";
    out.str("");
    err.str("");
    ASSERT_EQ(cli::RunCli({"run", "--config", root + "/odd.ini"}, out, err), 0) << err.str();
    // Only the first summary line is compared; the later lines contain the awkward paths.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "Genes: 2 passed, 1 failed (1 loop)");
    EXPECT_EQ(ReadAll(odd + "/failed.txt"), "N315_0042\r\n");
}

// Every failing command must end with one line starting "pembrask-cli: " and a non-zero status: 1
// for a file that cannot be found, 2 for an unknown option.
TEST_F(RunCommandTest, ErrorsAreOneLineAndANonZeroStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--set", "Input Filename=" + root + "/missing.txt"},
         1,
         "pembrask-cli: Cannot open file \"" + root +
             "/missing.txt\". No such file or directory.\n"},
        {{"--set", "BLAST/BLAST Location=" + root + "/none/blastall"},
         1,
         "pembrask-cli: Blast Location: \"" + root +
             "/none/blastall\" cannot be found (No such file or directory)\n"},
        {{"--bogus"}, 2, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.status) << err.str();
        const std::string text = err.str();
        // rfind starts just before the trailing newline, so it finds the newline that ends the
        // second-to-last line. If standard error has only one line, rfind returns npos, and npos +
        // 1 wraps to 0, which takes the whole text.
        const std::string lastLine = text.substr(text.rfind('\n', text.size() - 2) + 1);
        if (!c.message.empty()) {
            // An empty message means only the prefix is checked, as for --bogus.
            EXPECT_EQ(lastLine, c.message);
        }
        EXPECT_EQ(lastLine.rfind("pembrask-cli: ", 0), 0u) << text;
    }
}

}  // namespace

namespace {

// A user whose own store (the window's) names another table: in a workspace that `init`
// made, the workspace's settings hold, the command says so, and the other table's outputs are
// not touched.
TEST(WorkspaceSettings, AWorkspaceRunsOnItsOwnSettingsNotTheUsersStore) {
    // This test runs the built pembrask-cli binary as a child process, so its working folder and
    // environment can be set.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    const std::string workspace = std::string(PEMBRASK_BINARY_DIR) + "/test-workspace";
    // XDG_CONFIG_HOME points at root/config, so the settings store the test writes below is the
    // one reported as "your settings store".
    std::filesystem::create_directories(root + "/config/Pembrask");
    std::filesystem::create_directories(root + "/other");
    std::ofstream(root + "/other/passed.txt") << "untouched\n";
    std::ofstream(root + "/other/table.txt")
        << "Probe ID\tGene\tPosition\tSequence\r\n"
           "p1\tN315_0098\t271\tTGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT\r\n";
    // The keys use the escaped ini form: %20 for spaces and backslashes between groups. They point
    // at a one-probe table and at outputs in root/other that must stay untouched.
    std::ofstream(root + "/config/Pembrask/Pembrask.ini")
        << "[Software]\nPembrask\\Input%20Filename=" << root << "/other/table.txt\n"
        << "Pembrask\\Output%20Filename=" << root << "/other/passed.txt\n"
        << "Pembrask\\Failed%20Filename=" << root << "/other/failed.txt\n"
        << "Pembrask\\BLAST\\BLAST%20Location=" << workspace << "/BLAST/blastall\n"
        << "Pembrask\\BLAST\\BLAST%20Data%20Lib=" << workspace << "/db/N315\n";
    const std::string cli = std::string(PEMBRASK_BINARY_DIR) + "/cli/pembrask-cli";
    const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + root + "/config"};

    ChildOptions quiet;
    quiet.environment = environment;
    // init creates the workspace W. Only the environment is set for this call.
    ChildResult made = RunChild(cli, {"init", root + "/W"}, quiet);
    ASSERT_TRUE(made.exited && made.exitStatus == 0) << made.errorText;
    std::string printed;
    ChildOptions inWorkspace;
    inWorkspace.workDir = root + "/W";
    inWorkspace.environment = environment;
    inWorkspace.outputText = &printed;
    // run starts in W with no --config. printed captures its standard output.
    const ChildResult ran = RunChild(cli, {"run"}, inWorkspace);
    ASSERT_TRUE(ran.exited && ran.exitStatus == 0) << ran.errorText;
    EXPECT_NE(ran.errorText.find("pembrask-cli: settings from " + root +
                                 "/W/pembrask.ini (this workspace's)\n"),
              std::string::npos)
        << ran.errorText;
    // These counts come from the workspace's own table, not from the one-probe table the store
    // names.
    EXPECT_EQ(printed.rfind("Genes: 23 passed, 11 failed", 0), 0u) << printed;
    EXPECT_EQ(ReadAll(root + "/other/passed.txt"), "untouched\n");
    // No failed.txt in root/other shows that the store's outputs were never used.
    EXPECT_FALSE(std::filesystem::exists(root + "/other/failed.txt"));

    // Outside a workspace the store holds, and says so; --config goes before both, and
    // --quiet leaves the line out.
    std::string elsewhere;
    ChildOptions outside;
    outside.workDir = root + "/other";
    outside.environment = environment;
    outside.outputText = &elsewhere;
    // Started in root/other, outside any workspace, check takes the store's settings and names the
    // store's file.
    const ChildResult checked = RunChild(cli, {"check"}, outside);
    EXPECT_NE(checked.errorText.find("settings from " + root +
                                     "/config/Pembrask/Pembrask.ini (your settings store)"),
              std::string::npos)
        << checked.errorText;
    // The store's file is given with --config while in W. --quiet must leave out the "settings
    // from" line, whichever file is used.
    const ChildResult configured =
        RunChild(cli, {"check", "--quiet", "--config", root + "/config/Pembrask/Pembrask.ini"},
                 inWorkspace);
    EXPECT_EQ(configured.errorText.find("settings from"), std::string::npos)
        << configured.errorText;
    // check's standard output names the store's table.
    EXPECT_NE(elsewhere.find(root + "/other/table.txt"), std::string::npos) << elsewhere;
}

}  // namespace

namespace {

// A run stopped or killed before its first verdict leaves no results table, or an empty one:
// --resume then runs it from the beginning, says so, and ends as a run never stopped does.
TEST_F(RunCommandTest, AResumeOfARunThatJudgedNothingStartsItFromTheBeginning) {
    // A run that is never stopped gives the reference output and passed.txt. Its table is
    // whole.tsv, so removing results.tsv below does not lose it.
    ASSERT_EQ(Run({"--results", root + "/whole.tsv"}), 0) << err.str();
    const std::string whole = out.str();
    const std::string passed = ReadAll(root + "/passed.txt");
    // The first pass has no results table, and the second has an empty one.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty results table" : "no results table");
        std::filesystem::remove(root + "/passed.txt");
        std::filesystem::remove(root + "/results.tsv");
        // Constructing an ofstream creates the file empty.
        if (empty) std::ofstream(root + "/results.tsv");
        ASSERT_EQ(Run({"--results", root + "/results.tsv", "--resume"}), 0) << err.str();
        // The resume must say that it starts from the beginning because no probe was judged.
        EXPECT_NE(err.str().find("judged no probe before it ended: it starts from the beginning"),
                  std::string::npos)
            << err.str();
        // Output is compared only up to "Accepted probes"; the lines after it name different
        // results files.
        EXPECT_EQ(out.str().substr(0, out.str().find("Accepted probes")),
                  whole.substr(0, whole.find("Accepted probes")));
        // The passed probes written anew must match the reference run's lines after the header.
        EXPECT_EQ(pembrask::testing::LinesAfterHeader(ReadAll(root + "/passed.txt"), true),
                  pembrask::testing::LinesAfterHeader(passed, true));
    }
}

}  // namespace
