#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/Cli.h"

using namespace pembrask;

namespace {

const std::string kReport =
    std::string(PEMBRASK_TEST_DATA) + "/legacy-blast/blastn-2.0.10-hits-strands-wrap.txt";

class ExplainCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Every test names its settings file, so the user's own store is never read.
        config_ = Path("settings.ini");
        Write(config_, "[Software/Pembrask/BLAST]\nBLAST Data Lib=data/sts\n");
    }

    std::string Path(const char* name) const {
        return (dir_.path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
    }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    int Run(std::vector<std::string> args, bool withConfig = true) {
        if (withConfig && !args.empty()) {
            args.insert(args.begin() + 1, {"--config", config_});
        }
        out_.str("");
        err_.str("");
        return cli::RunCli(args, out_, err_);
    }

    // An error is one line on stderr and nothing on stdout.
    void ExpectOneLineError(const std::string& piece) {
        const std::string err = err_.str();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("pembrask-cli: ", 0), 0u) << err;
        EXPECT_NE(err.find(piece), std::string::npos) << err;
        EXPECT_EQ(out_.str(), "");
    }

    QTemporaryDir dir_;
    std::string config_;
    std::ostringstream out_, err_;
};

TEST_F(ExplainCommandTest, TextShowsEveryJudgedAlignmentAndTheOutcome) {
    // The first alignment passes the tail condition: d = 100 * (285 - 60) / 100 = 225 is not
    // below M3 + L - qe = 225.
    ASSERT_EQ(Run({"explain", kReport, "--length", "285", "--set",
                   "Efficiency/Probe Pos Mismatches=100", "--set", "Efficiency/Probe Pos=79"}),
              0)
        << err_.str();
    EXPECT_EQ(err_.str(), "");
    // The legend of each rule that judged comes after the alignments; compared apart below.
    std::string text = out_.str();
    const size_t legend = text.find("\nThe efficiency rule");
    const size_t outcome = text.find("\nOutcome:");
    ASSERT_NE(legend, std::string::npos) << text;
    const std::string legendText = text.substr(legend, outcome - legend);
    text.erase(legend, outcome - legend);
    for (const char* line :
         {"  a   the length of the probe's 5' part: L - L * \"Probe Pos\" (efficiency, 79) / 100",
          "  d   the 3' mismatches allowed: \"Probe Pos Mismatches\" (100) * (L - a) / 100",
          "\nThe specificity rule", "  g   the 3' matches allowed:", "  u   the longest run",
          "  t   the 3' region starts after position t", "  b   the least 5' mismatch weight",
          "  c   the alignment's 5' mismatch weight"}) {
        EXPECT_NE(legendText.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text,
              "Report: " + kReport +
                  "\n"
                  "Probe length 285; database name \"sts\"; 3' region beyond position 192; "
                  "strands: efficiency 1, specificity 1\n"
                  "\n"
                  "Alignment 1, hit \"gi|1348916|gb|G26684|G26684 human STS ST\", judged by "
                  "the efficiency rule\n"
                  "  measured: L 285, qs 1, qe 60, mismatch position sum 0, longest match run "
                  "1, mismatch count 0, 3' mismatch count 0\n"
                  "  numbers:  a 60, b 2010, c 0, d 225, tail condition false\n"
                  "  accepted\n"
                  "\n"
                  "Alignment 2, hit \"gi|4516686|dbj|AU026763.1|AU026763 Rattu\", judged by "
                  "the specificity rule\n"
                  "  measured: L 285, qs 221, qe 236, mismatch position sum 0, longest match "
                  "run 1, mismatch count 0, 3' mismatch count 0\n"
                  "  numbers:  a 191, b 3936, c 18336, g 49, 3' condition false, span 15, span "
                  "limit 450, u 85\n"
                  "  accepted\n"
                  "\n"
                  "Alignment 3, hit \"gi|6120827|gb|G55508.1|G55508 SHGC-10085\", judged by "
                  "the specificity rule\n"
                  "  measured: L 285, qs 210, qe 228, mismatch position sum 5, longest match "
                  "run 5, mismatch count 1, 3' mismatch count 1\n"
                  "  numbers:  a 191, b 3936, c 18336, g 49, 3' condition false, span 18, span "
                  "limit 450, u 85\n"
                  "  accepted\n"
                  "\n"
                  "Outcome: passed\n"
                  "Status: Passed\n"
                  "Hit summary: \"gi|1348916|gb|G26684|G26684 human STS ST\"\n"
                  "First hit is the gene: cannot tell\n");
}

// With the default "Probe Pos Mismatches" of 0 the first alignment, which ends at 60 of 285,
// fails the tail condition: d = PPM * 142 / 100 would reach 225 - 0 only at 159, beyond the
// percentages the setting takes, and the explanation says so.
TEST_F(ExplainCommandTest, ARejectedAlignmentNamesTheValueThatWouldAcceptIt) {
    ASSERT_EQ(Run({"explain", kReport, "--length", "285"}), 0) << err_.str();
    EXPECT_NE(out_.str().find("  rejected (Condition): the tail condition d < M3 + L - qe holds\n"
                              "  no value of Probe Pos Mismatches would accept it (tried up to "
                              "100)\n"),
              std::string::npos)
        << out_.str();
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
    EXPECT_EQ(out_.str(),
              "{\"hit_name\":\"gi|1348916|gb|G26684|G26684 human STS ST\",\"probe_length\":285,"
              "\"query_start\":1,\"query_end\":60,\"mismatch_position_sum\":0,"
              "\"longest_match_run\":1,\"mismatch_count\":0,\"three_prime_mismatch_count\":0,"
              "\"rule\":\"efficiency\",\"a\":143,\"b\":4824,\"c\":0,\"d\":0,"
              "\"tail_condition\":true,\"accepted\":false,\"reason\":0}\n"
              "{\"passed\":false,\"verdict\":1,\"reason\":0,"
              "\"status_text\":\"Failed Sensitivity: Condition\","
              "\"hit_summary\":\"gi|1348916|gb|G26684|G26684 human STS ST\","
              "\"unreadable\":false,\"unreadable_reason\":\"\"}\n");
}

TEST_F(ExplainCommandTest, SettingsComeFromTheConfigFileAndSet) {
    // The N315 rule takes the second word; the file's value is overridden by --set.
    ASSERT_EQ(Run({"explain", kReport, "--length", "285", "--json", "--set",
                   "BLAST/BLAST Data Lib=db/N315", "--set", "Efficiency/Strand=2"}),
              0);
    // No Minus / Minus alignment: nothing judged, no verdict, the summary still set.
    EXPECT_EQ(out_.str(),
              "{\"passed\":false,\"verdict\":4,\"reason\":3,\"status_text\":\"\","
              "\"hit_summary\":\"human\",\"unreadable\":false,\"unreadable_reason\":\"\"}\n");
}

TEST_F(ExplainCommandTest, UnreadableReportIsExplained) {
    const std::string report = Path("bad.txt");
    Write(report,
          "BLASTN\r\n\r\n>SA0001 dnaA\r\n Strand = Plus / Plus\r\n\r\n"
          "Query: 1 acgt 4x\r\n         ||||\r\n");
    // It ends before the database footer, too: explained with a warning, and status 3.
    ASSERT_EQ(Run({"explain", report, "--length", "4"}), 3) << err_.str();
    EXPECT_NE(err_.str().find("is not a whole report (it ends before the database footer)"),
              std::string::npos)
        << err_.str();
    EXPECT_NE(out_.str().find("Outcome: failed (unreadable report: the query end \"4x\" on line "
                              "6 is not a decimal integer; a run records the probe as failed)"),
              std::string::npos)
        << out_.str();
    ASSERT_EQ(Run({"explain", report, "--length", "4", "--json"}), 3);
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
        Write(config_, text);
        out_.str("");
        err_.str("");
        EXPECT_EQ(Run({"explain", kReport, "--length", "285", "--json"}), 2);
        EXPECT_NE(err_.str().find(name), std::string::npos) << err_.str();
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

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ExplainErrors : public ExplainCommandTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ExplainErrors, OneLineOnStderrAndAFailingStatus) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        if (arg == "REPORT") arg = kReport;
        if (arg == "SETTINGS") arg = config_;  // a file that is no report
    }
    EXPECT_EQ(Run(args), c.status);
    ExpectOneLineError(c.message);
}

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
    EXPECT_EQ(Run({"explain", kReport, "--length", "50", "--config", Path("none.ini")}, false), 1);
    ExpectOneLineError("none.ini");
}

TEST_F(ExplainCommandTest, Help) {
    EXPECT_EQ(Run({"explain", "--help"}, false), 0);
    EXPECT_EQ(out_.str().rfind("Usage: pembrask-cli explain REPORT [--length L]", 0), 0u);
    EXPECT_NE(out_.str().find("--set KEY=VALUE"), std::string::npos);
    EXPECT_NE(out_.str().find("--config FILE"), std::string::npos);

    EXPECT_EQ(Run({"--help"}, false), 0);
    EXPECT_NE(out_.str().find("  explain"), std::string::npos);

    EXPECT_EQ(Run({}, false), 2);
    EXPECT_NE(err_.str().find("Usage: pembrask-cli COMMAND"), std::string::npos);
}

}  // namespace
