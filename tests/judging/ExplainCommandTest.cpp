/*
 * Tests the "explain" command by calling cli::RunCli in-process with string streams standing in
 * for stdout and stderr, against one stored BLAST report and a settings file written fresh into a
 * temporary directory for each test. SetUp writes that file, and Run puts "--config FILE --quiet"
 * after the command word and empties both streams, so each call's output is checked on its own.
 * The tests cover the plain, --detail and --json outputs, how a rejection is explained, unreadable
 * reports, unusable settings values, and a table of argument errors. The expected exit statuses
 * are 0 for success, 1 for a file that cannot be opened, 2 for a bad command line or setting, and
 * 3 for an unreadable report.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/Cli.h"

using namespace pembrask;

namespace {

// PEMBRASK_TEST_DATA is a path fixed at build time. The hits, strands and base ranges written into
// the assertions below come from this report, so editing the file means editing them too.
const std::string kReport =
    std::string(PEMBRASK_TEST_DATA) + "/legacy-blast/blastn-2.0.10-hits-strands-wrap.txt";

class ExplainCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT_TRUE returns from SetUp when the directory cannot be made, and googletest then
        // skips the test body.
        ASSERT_TRUE(dir_.isValid());
        // Every test names its settings file, so the user's own store is never read.
        config_ = Path("settings.ini");
        // Only "BLAST Data Lib" is given, so every other setting keeps its default. Tests that
        // need another value pass --set or rewrite this file.
        Write(config_, "[Software/Pembrask/BLAST]\nBLAST Data Lib=data/sts\n");
    }

    std::string Path(const char* name) const {
        // Paths are joined with '/', which Qt also accepts on Windows; toStdString gives UTF-8.
        return (dir_.path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
    }

    static void Write(const std::string& path, const std::string& text) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before RunCli opens it. Binary mode keeps the "\r\n" line ends of the
        // unreadable report exactly as written.
        std::ofstream(path, std::ios::binary) << text;
    }

    int Run(std::vector<std::string> args, bool withConfig = true) {
        // --quiet: the line that names the settings file is tested with the workspace's.
        if (withConfig && !args.empty()) {
            // The options go after args[0], the command word, because the expected order is
            // "explain --config FILE --quiet REPORT ...". An empty list stays empty so that
            // running with no command can be tested.
            args.insert(args.begin() + 1, {"--config", config_, "--quiet"});
        }
        // Both buffers are reset so that a later call in the same test is not judged by text left
        // from an earlier one.
        out_.str("");
        err_.str("");
        return cli::RunCli(args, out_, err_);
    }

    // An error is one line on stderr and nothing on stdout.
    void ExpectOneLineError(const std::string& piece) {
        const std::string err = err_.str();
        // Exactly one newline means the error is a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // rfind with position 0 can only match at the start, so this is a prefix check.
        EXPECT_EQ(err.rfind("pembrask-cli: ", 0), 0u) << err;
        EXPECT_NE(err.find(piece), std::string::npos) << err;
        EXPECT_EQ(out_.str(), "");
    }

    QTemporaryDir dir_;
    std::string config_;
    std::ostringstream out_, err_;
};

// The text minus its "Database:" line, which names a path of the machine.
std::string WithoutDatabase(std::string text) {
    const size_t line = text.find("\nDatabase: ");
    if (line != std::string::npos) {
        const size_t next = text.find("\nProbe: ", line);
        // The erase keeps the newline that starts "\nProbe: ", so the Report line is followed
        // directly by the Probe line. If no Probe line follows, next is npos and the erase runs to
        // the end of the text.
        text.erase(line, next - line);
    }
    return text;
}

TEST_F(ExplainCommandTest, TextSaysWhatDecidedThenEachJudgedAlignment) {
    // The first alignment passes the tail condition: d = 100 * (285 - 60) / 100 = 225 is not
    // below M3 + L - qe = 225.
    ASSERT_EQ(Run({"explain", kReport, "--length", "285", "--set",
                   "Efficiency/Probe Pos Mismatches=100", "--set", "Efficiency/Probe Pos=79"}),
              0)
        << err_.str();
    EXPECT_EQ(err_.str(), "");
    // These two are checked on the raw output because WithoutDatabase removes the line that holds
    // both of them from the text compared below.
    EXPECT_NE(out_.str().find("\nDatabase: "), std::string::npos);
    EXPECT_NE(out_.str().find("(your settings'"), std::string::npos);
    // With "Probe Pos" at 79 the 5' part is a = 285 - 285 * 79 / 100 = 60 bases, so an alignment
    // ending at base 60 leaves 225 bases for the tail test quoted above.
    EXPECT_EQ(WithoutDatabase(out_.str()),
              "Passed: bases 1-60 of the probe match gene G26684 without a mismatch, and none\n"
              "of the 2 other alignments judged matches it too well. Its gene was not given,\n"
              "so it is taken as its own target.\n"
              "\n"
              "Report: " + kReport + "\n"
              "Probe: gene not given, 285 bases; its 3' end is the bases after base 192\n"
              "Alignments judged, in the report's order:\n"
              "  1. gene G26684, bases 1-60, Plus / Plus, without a mismatch: own target,\n"
              "     accepted\n"
              "  2. gene AU026763, bases 221-236, Plus / Plus, without a mismatch: accepted\n"
              "  3. gene G55508, bases 210-228, Plus / Plus, with 1 mismatch: accepted\n"
              "Status: Passed\n"
              "First hit (hit summary): gi|1348916|gb|G26684|G26684 human STS ST\n"
              "Own target on the probe's gene: cannot tell\n");
}

// The rules' arithmetic is the detail: the letters, their numbers and what they stand for,
// with each setting by its caption.
TEST_F(ExplainCommandTest, DetailAddsTheRulesArithmetic) {
    ASSERT_EQ(Run({"explain", kReport, "--length", "285", "--detail", "--set",
                   "Efficiency/Probe Pos Mismatches=100", "--set", "Efficiency/Probe Pos=79"}),
              0)
        << err_.str();
    const std::string text = out_.str();
    // In these numbers, a 60 is 285 - 225 and d 225 is 100 * (285 - 60) / 100. The caption lines
    // must repeat each setting's value as it was passed with --set.
    for (const char* piece : {
             "Alignment 1, hit \"gi|1348916|gb|G26684|G26684 human STS ST\", judged by the "
             "sensitivity rule\n"
             "  measured: L 285, qs 1, qe 60, mismatch position sum 0, no mismatch inside, so "
             "its span decides, mismatch count 0, 3' mismatch count 0\n"
             "  numbers:  a 60, b 2010, c 0, d 225, tail condition false\n"
             "  accepted\n",
             "  measured: L 285, qs 210, qe 228, mismatch position sum 5, longest run ended by a "
             "mismatch 5, mismatch count 1, 3' mismatch count 1\n"
             "  numbers:  a 191, b 3936, c 18336, g 49, 3' condition false, span 18, span limit "
             "450, u 85\n",
             "  a   the length of the probe's 5' part: L - L * \"Percent Position on Probe of the "
             "Last Allowed Mismatch (3' end)\" (79) / 100",
             "  d   the 3' mismatches allowed: \"Percent Mismatches Allowed in this Region\" (100) "
             "* (L - a) / 100",
             "\nThe specificity rule", "  g   the 3' matches allowed:", "  u   the longest run",
         }) {
        // The whole text is printed on failure so that a missing piece can be seen in context.
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n---\n" << text;
    }
    // Without --detail none of it.
    ASSERT_EQ(Run({"explain", kReport, "--length", "285"}), 0);
    EXPECT_EQ(out_.str().find("numbers:"), std::string::npos) << out_.str();
    // --detail is refused together with --json, and the status is the usage-error 2.
    EXPECT_EQ(Run({"explain", kReport, "--length", "285", "--detail", "--json"}), 2);
}

// With the default "Probe Pos Mismatches" of 0 the first alignment, which ends at 60 of 285,
// fails the tail condition: d = PPM * 142 / 100 would reach 225 - 0 only at 159, beyond the
// percentages the setting takes, and the explanation says so. With "Probe Pos" at 79 the
// 3' part is 225 bases, and 100 lets the probe pass.
TEST_F(ExplainCommandTest, ARejectionNamesItsSettingAndTheValueThatWouldPassTheProbe) {
    // set holds the extra command-line words, and decision holds the paragraph that must appear
    // word for word.
    struct Case {
        std::vector<std::string> set;
        const char* decision;
    } cases[] = {
        {{},
         "Failed: its own target, gene G26684, is matched by bases 1-60 of the probe\n"
         "without a mismatch. Its gene was not given, so it is taken as its own target.\n"
         "The probe's 3' end must be matched on its own target: 225 bases after the\n"
         "alignment's end and 0 mismatches after base 192 are more than the 0 that\n"
         "\"Percent Mismatches Allowed in this Region\" (0) allows. No value of \"Percent\n"
         "Mismatches Allowed in this Region\" alone would let it pass.\n"},
        {{"--set", "Efficiency/Probe Pos=79"},
         "\"Percent Mismatches Allowed in this Region\" (0) allows. It would pass at 100\n"
         "or more.\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"explain", kReport, "--length", "285"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        ASSERT_EQ(Run(args), 0) << err_.str();
        EXPECT_NE(out_.str().find(c.decision), std::string::npos) << out_.str();
        // The same alignment line is expected for both settings, because in both the own hit fails
        // the tail condition.
        EXPECT_NE(out_.str().find("  1. gene G26684, bases 1-60, Plus / Plus, without a "
                                  "mismatch: own target,\n     rejected: its 3' end is not "
                                  "matched to the last base,"),
                  std::string::npos)
            << out_.str();
    }
    // With only the default settings, the detail reports that no value up to the setting's maximum
    // of 100 accepts the alignment.
    ASSERT_EQ(Run({"explain", kReport, "--length", "285", "--detail"}), 0);
    EXPECT_NE(out_.str().find("  rejected (Condition): the tail condition d < M3 + L - qe holds\n"
                              "  no value of Probe Pos Mismatches would accept it (tried up to "
                              "100)\n"),
              std::string::npos)
        << out_.str();
    // This checks that 159, the value the tail arithmetic would need, is refused as input. It
    // shows why the text says that no value alone would pass.
    EXPECT_EQ(Run({"explain", kReport, "--length", "285", "--set",
                   "Efficiency/Probe Pos Mismatches=159"}),
              2);
    EXPECT_NE(err_.str().find("'159' is not allowed for 'Efficiency/Probe Pos Mismatches' (from 0 "
                              "to 100)"),
              std::string::npos)
        << err_.str();
}

TEST_F(ExplainCommandTest, JsonGivesOneObjectPerAlignmentThenTheOutcome) {
    // With the stored settings the own hit fails the tail condition: 225 positions follow it.
    ASSERT_EQ(Run({"explain", "--json", "--length=285", kReport}), 0) << err_.str();
    // With the defaults, a 143 leaves L - a = 142 bases, so d is 0 and the tail condition 0 < 0 +
    // 285 - 60 holds. Only one alignment object comes before the outcome line. The codes
    // "verdict":1 and "reason":0 are expected together with the status text "Failed Sensitivity:
    // Condition".
    EXPECT_EQ(out_.str(),
              "{\"hit_name\":\"gi|1348916|gb|G26684|G26684 human STS ST\",\"probe_length\":285,"
              "\"query_start\":1,\"query_end\":60,\"mismatch_position_sum\":0,"
              "\"longest_match_run\":1,\"mismatch_count\":0,\"three_prime_mismatch_count\":0,"
              "\"rule\":\"efficiency\",\"a\":143,\"b\":4824,\"c\":0,\"d\":0,"
              "\"tail_condition\":true,\"accepted\":false,\"reason\":0}\n"
              "{\"passed\":false,\"verdict\":1,\"reason\":0,"
              "\"status_text\":\"Failed Sensitivity: Condition\","
              "\"hit_summary\":\"gi|1348916|gb|G26684|G26684 human STS ST\","
              "\"unreadable\":false,\"unreadable_reason\":\"\",\"no_alignment\":\"\","
              "\"first_hit_is_gene\":\"cannot tell\",\"antisense\":false}\n");
}

// Strand=2 leaves no alignment to judge. The expected outcome then has empty status text with
// verdict 4 and reason 3, and the hit summary is still filled in.
TEST_F(ExplainCommandTest, SettingsComeFromTheConfigFileAndSet) {
    // The N315 rule takes the second word; the file's value is overridden by --set.
    ASSERT_EQ(Run({"explain", kReport, "--length", "285", "--json", "--set",
                   "BLAST/BLAST Data Lib=db/N315", "--set", "Efficiency/Strand=2"}),
              0);
    // No Minus / Minus alignment: nothing judged, no verdict, the summary still set.
    EXPECT_EQ(out_.str(),
              "{\"passed\":false,\"verdict\":4,\"reason\":3,\"status_text\":\"\","
              "\"hit_summary\":\"human\",\"unreadable\":false,\"unreadable_reason\":\"\","
              "\"no_alignment\":\"no alignment on the strand the rules judge\","
              "\"first_hit_is_gene\":\"cannot tell\",\"antisense\":false}\n");
}

TEST_F(ExplainCommandTest, UnreadableReportIsExplained) {
    const std::string report = Path("bad.txt");
    Write(report,
          "BLASTN\r\n\r\n>SA0001 dnaA\r\n Strand = Plus / Plus\r\n\r\n"
          "Query: 1 acgt 4x\r\n         ||||\r\n");
    // It ends before the database footer, too: explained with a warning, and status 3.
    ASSERT_EQ(Run({"explain", report, "--length", "4"}), 3) << err_.str();
    // The missing footer is only a warning on stderr, while the explanation still goes to stdout.
    EXPECT_NE(err_.str().find("is not a whole report (it ends before the database footer)"),
              std::string::npos)
        << err_.str();
    EXPECT_NE(out_.str().find("Failed: the report cannot be read (the query end \"4x\" on line 6 is "
                              "not a\ndecimal integer); a run records the probe as failed."),
              std::string::npos)
        << out_.str();
    ASSERT_EQ(Run({"explain", report, "--length", "4", "--json"}), 3);
    // In JSON the same failure sets "unreadable" to true and gives the parse error as
    // "unreadable_reason".
    EXPECT_NE(out_.str().find("\"unreadable\":true,\"unreadable_reason\":\"the query end"),
              std::string::npos)
        << out_.str();
}

TEST_F(ExplainCommandTest, AValueOfTheConfigFileThatCannotBeUsedStopsTheCommand) {
    // As --set refuses it: a wrong type, and a number out of its range; laid out as the store
    // is, or plainly.
    const std::pair<const char*, const char*> cases[] = {
        {"[Software/Pembrask/Efficiency]\nStrand=x\n", "'Strand'"},
        {"[Software/Pembrask/Efficiency]\nStrand=7\n", "'Strand'"},
        {"[Specificity]\nProbe Pos=abc\n", "'Probe Pos'"},
    };
    for (const auto& [text, name] : cases) {
        SCOPED_TRACE(text);
        // Each case overwrites the fixture's settings file. Later tests do not see the change,
        // because SetUp makes a new directory and file for every test.
        Write(config_, text);
        out_.str("");
        err_.str("");
        EXPECT_EQ(Run({"explain", kReport, "--length", "285", "--json"}), 2);
        EXPECT_NE(err_.str().find(name), std::string::npos) << err_.str();
        // The error must name both the key and the settings file it came from, and nothing may
        // reach stdout.
        EXPECT_NE(err_.str().find(config_), std::string::npos) << err_.str();
        EXPECT_EQ(out_.str(), "");
    }
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
};

// Lets googletest print a failing case by its name rather than as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Inherits the fixture, so each table case gets its own settings file and the Run helper.
class ExplainErrors : public ExplainCommandTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ExplainErrors, OneLineOnStderrAndAFailingStatus) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args = c.args;
    // The values in the table are built before any fixture exists, so the per-test paths are put
    // in here in place of the placeholders.
    for (std::string& arg : args) {
        if (arg == "REPORT") arg = kReport;
        if (arg == "SETTINGS") arg = config_;  // a file that is no report
    }
    // Run still inserts --config after the first word, even for the "explian" case, and the
    // unknown command must be reported before anything else is checked.
    EXPECT_EQ(Run(args), c.status);
    ExpectOneLineError(c.message);
}

// "LengthTooLarge" uses INT32_MAX + 1. "LengthNotInReport" passes the settings file as the report,
// so no query length can be read from it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplainErrors,
    ::testing::Values(
        ErrorCase{"MissingFile",
                  {"explain", "no-such-report.txt", "--length", "50"},
                  1,
                  "Cannot open file \""},
        ErrorCase{"Directory", {"explain", ".", "--length", "50"}, 1, "Is a directory"},
        ErrorCase{"LengthZero",
                  {"explain", "REPORT", "--length", "0"},
                  2,
                  "'0' is not a positive integer"},
        ErrorCase{
            "LengthNegative", {"explain", "REPORT", "--length", "-5"}, 2, "not a positive integer"},
        ErrorCase{"LengthNotANumber",
                  {"explain", "REPORT", "--length", "12x"},
                  2,
                  "not a positive integer"},
        ErrorCase{"LengthTooLarge",
                  {"explain", "REPORT", "--length", "2147483648"},
                  2,
                  "not a positive integer"},
        ErrorCase{"LengthNotInReport", {"explain", "SETTINGS"}, 2, "names no query length"},
        ErrorCase{"LineAndReport",
                  {"explain", "REPORT", "--line", "3"},
                  2,
                  "either REPORT or --line N, not both"},
        ErrorCase{
            "LengthWithoutValue", {"explain", "REPORT", "--length"}, 2, "--length needs a value"},
        ErrorCase{"ReportMissing", {"explain", "--length", "50"}, 2, "missing REPORT or --line N"},
        ErrorCase{"TwoReports",
                  {"explain", "REPORT", "other", "--length", "50"},
                  2,
                  "more than one REPORT"},
        ErrorCase{"UnknownOption",
                  {"explain", "REPORT", "--length", "50", "--jsn"},
                  2,
                  "unknown option '--jsn'"},
        ErrorCase{"UnknownSetKey",
                  {"explain", "REPORT", "--length", "50", "--set", "Strand=1"},
                  2,
                  "unknown setting 'Strand'"},
        ErrorCase{"SetWrongKind",
                  {"explain", "REPORT", "--length", "50", "--set", "Specificity/Probe Pos=x"},
                  2,
                  "'x' is not a valid integer value for 'Specificity/Probe Pos'"},
        ErrorCase{"SetNotAllowed",
                  {"explain", "REPORT", "--length", "50", "--set", "BLAST/Concurrent Searches=0"},
                  2,
                  "'0' is not allowed for 'BLAST/Concurrent Searches' (from 1 to 1000)"},
        ErrorCase{"SetWithoutValue",
                  {"explain", "REPORT", "--length", "50", "--set"},
                  2,
                  "--set needs a value"},
        ErrorCase{"UnknownCommand", {"explian", "REPORT"}, 2, "unknown command 'explian'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExplainCommandTest, MissingConfigFileIsAnError) {
    // withConfig is false so that Run adds no --config of its own, and the test's own --config
    // names a file that does not exist.
    EXPECT_EQ(Run({"explain", kReport, "--length", "50", "--config", Path("none.ini")}, false), 1);
    ExpectOneLineError("none.ini");
}

TEST_F(ExplainCommandTest, Help) {
    EXPECT_EQ(Run({"explain", "--help"}, false), 0);
    // Help goes to stdout with status 0, and the usage line must start the output.
    EXPECT_EQ(out_.str().rfind("Usage: pembrask-cli explain REPORT [--length L]", 0), 0u);
    EXPECT_NE(out_.str().find("--set KEY=VALUE"), std::string::npos);
    EXPECT_NE(out_.str().find("--config FILE"), std::string::npos);

    EXPECT_EQ(Run({"--help"}, false), 0);
    EXPECT_NE(out_.str().find("  explain"), std::string::npos);

    // With no arguments at all, the usage goes to stderr with status 2.
    EXPECT_EQ(Run({}, false), 2);
    EXPECT_NE(err_.str().find("Usage: pembrask-cli COMMAND"), std::string::npos);
}

}  // namespace
