// Judging again from kept reports gives what a real run with the new settings gives: the same
// output lines, results rows and counts, on the example table with the real blastall layer.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <nlohmann/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "cli/Cli.h"
#include "tests/run/RunFixture.h"

using namespace pembrask;
using pembrask::testing::LinesAfterHeader;
using pembrask::testing::ReadAll;

namespace {

class RejudgeEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path().toStdString();
        const std::string workspace = std::string(PEMBRASK_BINARY_DIR) + "/test-workspace";
        std::ofstream(root + "/settings.ini")
            << "[Software/Pembrask]\n"
            << "Input Filename=" << workspace << "/Example/N315_Example.txt\n"
            << "Output Filename=" << root << "/passed.txt\n"
            << "Failed Filename=" << root << "/failed.txt\n"
            << "[Software/Pembrask/BLAST]\n"
            << "BLAST Location=" << workspace << "/BLAST/blastall\n"
            << "BLAST Data Lib=" << workspace << "/db/N315\n";
    }

    // What a run or a rejudge left: its exit status, counts, output lines and results rows.
    struct Result {
        int status = 0;
        std::string printed;  // the counts, without the lines naming files
        std::vector<std::string> passed, failed;
        std::string rows;  // the results table after its fingerprint line
        std::string err;
    };

    Result Cli(std::vector<std::string> args, const std::vector<std::string>& set) {
        args.insert(args.end(), {"--config", root + "/settings.ini", "--results",
                                 root + "/results.tsv", "--report", root + "/report.html"});
        for (const std::string& s : set) args.insert(args.end(), {"--set", s});
        std::ostringstream out, err;
        Result result;
        result.status = cli::RunCli(args, out, err);
        result.err = err.str();
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            if (line.find(": " + root) == std::string::npos) result.printed += line + "\n";
        }
        result.passed = LinesAfterHeader(ReadAll(root + "/passed.txt"), true);
        result.failed = LinesAfterHeader(ReadAll(root + "/failed.txt"), false);
        const std::string rows = ReadAll(root + "/results.tsv");
        result.rows = rows.substr(rows.find('\n') + 1);
        return result;
    }

    QTemporaryDir dir;
    std::string root;
};

const std::vector<std::vector<std::string>> kChanges = {
    {"Specificity/3' End Matches=75"},
    {"Specificity/Longest Contig Match=36", "Specificity/5' End Matches=90"},
    {"Efficiency/Total Mismatches=30"},
    {"Efficiency/Probe Pos Mismatches=20", "BLAST/First Hit Must Be The Gene=1"},
};

// The reports of a run that tried every probe serve any settings, "Find All Possible Probes" on or off.
TEST_F(RejudgeEndToEndTest, ReportsOfEveryProbeGiveWhatARealRunGives) {
    const std::string kept = root + "/kept";
    ASSERT_EQ(Cli({"run", "--keep-reports", kept}, {"BLAST/Get All Probes=1"}).status, 0);
    for (const char* getAll : {"BLAST/Get All Probes=1", "BLAST/Get All Probes=0"}) {
        for (std::vector<std::string> change : kChanges) {
            change.push_back(getAll);
            SCOPED_TRACE(::testing::PrintToString(change));
            const Result real = Cli({"run"}, change);
            ASSERT_EQ(real.status, 0) << real.err;
            const Result again = Cli({"rejudge", "--reports", kept}, change);
            ASSERT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(again.printed, real.printed);
            EXPECT_EQ(again.passed, real.passed);
            EXPECT_EQ(again.failed, real.failed);
            EXPECT_EQ(again.rows, real.rows);
            EXPECT_TRUE(std::filesystem::exists(root + "/report.html"));
        }
    }
}

// A run with "Find All Possible Probes" off searched each gene only up to its first pass. Judged again
// with other settings, a gene may need a probe it never searched: rejudge then changes no
// output file, names each such probe and ends with exit status 3. With --search-missing it
// searches them first, keeps their reports, and writes what the real run writes.
TEST_F(RejudgeEndToEndTest, ProbesTheRunNeverSearchedAreNamedOrSearchedAndNoOutputIsHalfJudged) {
    const std::string kept = root + "/kept";
    ASSERT_EQ(Cli({"run", "--keep-reports", kept}, {"BLAST/Get All Probes=0"}).status, 0);
    int incomplete = 0;
    // Stricter settings fail probes that passed, and their genes go on to probes never tried.
    std::vector<std::vector<std::string>> changes = kChanges;
    changes.push_back({"Specificity/3' End Matches=30"});
    changes.push_back({"Specificity/Longest Contig Match=22"});
    for (std::vector<std::string> change : changes) {
        change.push_back("BLAST/Get All Probes=0");
        SCOPED_TRACE(::testing::PrintToString(change));
        std::set<std::string> keptLines;
        for (const auto& file : std::filesystem::directory_iterator(kept)) {
            const std::string name = file.path().filename().string();
            keptLines.insert(name.substr(0, name.find('_')));
        }
        const Result real = Cli({"run"}, change);
        ASSERT_EQ(real.status, 0) << real.err;
        // The probes the real run judged that were never searched before.
        std::set<std::string> needed;
        std::istringstream realRows(real.rows);
        for (std::string row; std::getline(realRows, row);) {
            const std::string line = row.substr(0, row.find('\t'));
            if ((row.find("\tPassed\t") != std::string::npos ||
                 row.find("\tFailed\t") != std::string::npos) &&
                !keptLines.count(line)) {
                needed.insert(line);
            }
        }
        // Outputs a rejudge that refuses must leave as they are.
        for (const char* file : {"/passed.txt", "/failed.txt", "/results.tsv", "/report.html"}) {
            std::ofstream(root + file) << "last\r\n";
        }
        const Result refused = Cli({"rejudge", "--reports", kept}, change);
        if (needed.empty()) {
            EXPECT_EQ(refused.status, 0) << refused.err;
            continue;
        }
        ++incomplete;
        EXPECT_EQ(refused.status, 3) << refused.err;
        for (const char* file : {"/passed.txt", "/failed.txt", "/results.tsv", "/report.html"}) {
            EXPECT_EQ(ReadAll(root + file), "last\r\n") << file;
        }
        // Each gene stops at the first probe it lacks (whether it would need more cannot be
        // known): those are named, each a probe the real run searched.
        std::set<std::string> named;
        for (size_t at = refused.err.find("\n  line "); at != std::string::npos;
             at = refused.err.find("\n  line ", at + 1)) {
            const size_t start = at + 8;
            named.insert(refused.err.substr(start, refused.err.find(',', start) - start));
        }
        EXPECT_FALSE(named.empty()) << refused.err;
        for (const std::string& line : named) EXPECT_TRUE(needed.count(line)) << line;
        EXPECT_NE(refused.err.find(std::to_string(named.size()) +
                                   (named.size() == 1 ? " probe has" : " probes have") +
                                   " no kept report"),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("no output file was changed"), std::string::npos) << refused.err;

        const Result searched = Cli({"rejudge", "--reports", kept, "--search-missing"}, change);
        ASSERT_EQ(searched.status, 0) << searched.err;
        EXPECT_EQ(searched.rows, real.rows);
        EXPECT_EQ(searched.passed, real.passed);
        EXPECT_EQ(searched.failed, real.failed);
        for (const std::string& line : named) {
            bool keptNow = false;
            for (const auto& file : std::filesystem::directory_iterator(kept)) {
                keptNow = keptNow || file.path().filename().string().rfind(line + "_", 0) == 0;
            }
            EXPECT_TRUE(keptNow) << line;
        }
    }
    // The changes are chosen so that at least one needs probes never searched.
    EXPECT_GT(incomplete, 0);
}

}  // namespace

namespace {

// The counts at each value of a sweep are those of the run judged again with that value.
TEST_F(RejudgeEndToEndTest, EachValueOfASweepCountsAsAWholeRejudge) {
    const std::string kept = root + "/kept";
    ASSERT_EQ(Cli({"run", "--keep-reports", kept}, {"BLAST/Get All Probes=1"}).status, 0);
    for (const char* getAll : {"BLAST/Get All Probes=1", "BLAST/Get All Probes=0"}) {
        for (const char* sweep :
             {"Specificity/3' End Matches=35..95:15", "Efficiency/Total Mismatches=20..80:30"}) {
            SCOPED_TRACE(std::string(getAll) + " " + sweep);
            std::ostringstream out, err;
            ASSERT_EQ(cli::RunCli({"rejudge", "--config", root + "/settings.ini", "--reports", kept,
                                   "--sweep", sweep, "--set", getAll},
                                  out, err),
                      0)
                << err.str();
            std::istringstream lines(out.str());
            std::string line;
            std::getline(lines, line);  // the setting
            std::getline(lines, line);  // the headings
            const std::string key = std::string(sweep).substr(0, std::string(sweep).find('='));
            int points = 0;
            for (int32_t value, probes, genesPassed, genesFailed;
                 lines >> value >> probes >> genesPassed >> genesFailed;) {
                std::getline(lines, line);
                const Result again = Cli({"rejudge", "--reports", kept},
                                         {getAll, key + "=" + std::to_string(value)});
                ASSERT_EQ(again.status, 0) << again.err;
                EXPECT_NE(again.printed.find("Genes: " + std::to_string(genesPassed) + " passed, " +
                                             std::to_string(genesFailed) + " failed ("),
                          std::string::npos)
                    << value << ":\n"
                    << again.printed;
                const size_t passedProbes = again.printed.find("\tPassed\n");
                ASSERT_NE(passedProbes, std::string::npos) << again.printed;
                const size_t start = again.printed.rfind(' ', passedProbes) + 1;
                EXPECT_EQ(again.printed.substr(start, passedProbes - start),
                          std::to_string(probes))
                    << value;
                ++points;
            }
            EXPECT_EQ(points, 5 - 2 * (sweep[0] == 'E'));
        }
    }
}

// A kept report is judged only when it is its probe's and whole. With the table's lines moved
// (reversed, a note line after the header) or a report cut short, such probes have no kept
// report, they are named, and every probe that is judged again gets the row a real run of
// that table gives. Reports without the note that says whose each is are not taken at all.
TEST_F(RejudgeEndToEndTest, AReportOfAnotherProbeOrCutShortIsNoKeptReport) {
    namespace fs = std::filesystem;
    const std::string kept = root + "/kept";
    ASSERT_EQ(Cli({"run", "--keep-reports", kept}, {"BLAST/Get All Probes=1"}).status, 0);
    const std::string table =
        ReadAll(std::string(PEMBRASK_BINARY_DIR) + "/test-workspace/Example/N315_Example.txt");
    const std::string header = table.substr(0, table.find('\n') + 1);
    std::vector<std::string> body;
    for (size_t at = header.size(); at < table.size();) {
        const size_t end = table.find('\n', at);
        body.push_back(table.substr(at, end - at + 1));
        at = end + 1;
    }
    std::string reversed = header;
    for (auto line = body.rbegin(); line != body.rend(); ++line) reversed += *line;
    std::string noted = header + "note\tthe probes of 2026\n";
    for (const std::string& line : body) noted += line;

    struct Case {
        const char* name;
        std::string table;
        bool cutFirstReport;
        std::string said;  // in the names of the probes without a kept report
    };
    const Case cases[] = {
        {"reversed", reversed, false, "(the table's lines have moved since it was kept)"},
        {"a note after the header", noted, false, "(the table's lines have moved since"},
        {"a report cut short", table, true, " is not whole ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(root + "/table.txt", std::ios::binary) << c.table;
        const std::string copy = root + "/copy";
        fs::remove_all(copy);
        fs::copy(kept, copy);
        if (c.cutFirstReport) {
            for (const auto& file : fs::directory_iterator(copy)) {
                if (file.path().filename().string().rfind("2_", 0) != 0) continue;
                fs::resize_file(file.path(), fs::file_size(file.path()) / 2);
            }
        }
        const std::vector<std::string> set = {"Input Filename=" + root + "/table.txt",
                                              "BLAST/Get All Probes=1"};
        const Result real = Cli({"run"}, set);
        ASSERT_EQ(real.status, 0) << real.err;
        const Result again = Cli({"rejudge", "--reports", copy}, set);
        EXPECT_EQ(again.status, 3) << again.err;
        EXPECT_NE(again.err.find(c.said), std::string::npos) << again.err;
        std::map<std::string, std::string> realRows;
        std::istringstream rows(real.rows);
        for (std::string row; std::getline(rows, row);) realRows[row.substr(0, row.find('\t'))] = row;
        int judged = 0;
        std::istringstream againRows(again.rows);
        for (std::string row; std::getline(againRows, row);) {
            if (row.find("\tPassed\t") == std::string::npos &&
                row.find("\tFailed\t") == std::string::npos) {
                continue;
            }
            ++judged;
            EXPECT_EQ(row, realRows[row.substr(0, row.find('\t'))]);
        }
        // Reversed, the middle line keeps its probe; cut short, one gene stops.
        EXPECT_GT(judged, 0);
    }

    // Without the note no report is any probe's: refused before an output is touched.
    const std::string before = ReadAll(root + "/passed.txt");
    fs::remove(kept + "/kept-reports.tsv");
    const Result bare = Cli({"rejudge", "--reports", kept}, {"BLAST/Get All Probes=1"});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("has no kept-reports.tsv to say whose each report is"),
              std::string::npos)
        << bare.err;
    EXPECT_EQ(ReadAll(root + "/passed.txt"), before);
}

}  // namespace

namespace {

// The rows of `rejudge --sweep`: value, probes passed, genes passed, genes failed and genes
// unchecked (0 when the sweep has no such column).
std::vector<std::array<int32_t, 5>> SweepRows(const std::string& printed) {
    std::istringstream lines(printed);
    std::string line;
    std::getline(lines, line);  // the setting
    std::getline(lines, line);  // the headings
    const bool unchecked = line.find("genes unchecked") != std::string::npos;
    std::vector<std::array<int32_t, 5>> rows;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::array<int32_t, 5> row{};
        for (size_t i = 0; i < (unchecked ? 5u : 4u); ++i) cells >> row[i];
        if (cells) rows.push_back(row);
    }
    return rows;
}

// The number in the report's element of that id.
int SpanNumber(const std::string& page, const std::string& id) {
    const std::string open = "<span id=\"" + id + "\">";
    const size_t at = page.find(open);
    return at == std::string::npos ? -1 : std::stoi(page.substr(at + open.size()));
}

// The report's curve of every rule setting holds, point for point, what `rejudge --sweep`
// gives on the reports the same run kept: with every probe searched, and with genes searched
// only up to their first pass, whose later probes leave them unchecked.
TEST_F(RejudgeEndToEndTest, TheReportsTuningCurvesAreTheSweepsPoints) {
    for (const char* getAll : {"BLAST/Get All Probes=1", "BLAST/Get All Probes=0"}) {
        SCOPED_TRACE(getAll);
        const std::string kept = root + "/kept-" + std::string(getAll).substr(21);
        ASSERT_EQ(Cli({"run", "--keep-reports", kept}, {getAll}).status, 0);
        const std::string page = ReadAll(root + "/report.html");
        const std::string open = "<script type=\"application/json\" id=\"report-data\">";
        const size_t from = page.find(open) + open.size();
        const auto data = nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from));
        ASSERT_EQ(data["tuning"].size(), 7u);
        for (const auto& curve : data["tuning"]) {
            const std::string key = curve["key"];
            SCOPED_TRACE(key);
            const auto& points = curve["points"];
            std::ostringstream out, err;
            const int status = cli::RunCli(
                {"rejudge", "--config", root + "/settings.ini", "--reports", kept, "--sweep",
                 key + "=" + std::to_string(points.front()[0].get<int>()) + ".." +
                     std::to_string(points.back()[0].get<int>()),
                 "--set", getAll},
                out, err);
            ASSERT_TRUE(status == 0 || status == 3) << err.str();
            const auto rows = SweepRows(out.str());
            ASSERT_EQ(rows.size(), points.size()) << out.str();
            for (size_t i = 0; i < rows.size(); ++i) {
                std::array<int32_t, 5> point{};
                for (size_t j = 0; j < 5; ++j) point[j] = points[i][j];
                EXPECT_EQ(point, rows[i]) << "at " << rows[i][0];
            }
            // At the run's own value the curve holds the run's own counts.
            const int value = curve["value"];
            const auto& own = points[static_cast<size_t>(value - points.front()[0].get<int>())];
            EXPECT_EQ(own[1].get<int>(), SpanNumber(page, "probes-passed"));
            EXPECT_EQ(own[2].get<int>(), SpanNumber(page, "genes-passed"));
        }
    }
}

}  // namespace
