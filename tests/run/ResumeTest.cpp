// Runs killed at random moments and continued with --resume until done end with the same
// output files (as multisets after the header) and counts as a run never interrupted: no
// line lost, none doubled. With a fast, deterministic fake blastall, and once with the real
// BLAST+ on the example.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "tests/run/RunFixture.h"

using pembrask::testing::ReadAll;
using pembrask::testing::StartCliInSession;

namespace {

namespace fs = std::filesystem;

// Line -> how often it is in a file, after the header.
std::map<std::string, int> Lines(const std::string& text, bool header) {
    std::map<std::string, int> lines;
    size_t start = header ? text.find("\r\n") + 2 : 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ++lines["(cut short) " + text.substr(start)];
            break;
        }
        ++lines[text.substr(start, end - start)];
        start = end + 2;
    }
    return lines;
}

// Lines of expected that actual lacks (lost) or holds more often (doubled).
void Compare(const std::map<std::string, int>& expected, const std::map<std::string, int>& actual,
             int& lost, int& doubled) {
    for (const auto& [line, count] : expected) {
        const auto found = actual.find(line);
        const int have = found == actual.end() ? 0 : found->second;
        if (have < count) lost += count - have;
    }
    for (const auto& [line, count] : actual) {
        const auto found = expected.find(line);
        const int want = found == expected.end() ? 0 : found->second;
        if (count > want) doubled += count - want;
    }
}

class ResumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path().toStdString();
        fs::create_directories(root + "/BLAST");
        fs::create_directories(root + "/db");
        fs::create_directories(root + "/Outputs");
        fs::copy_file(std::string(PEMBRASK_SOURCE_DIR) + "/tests/run/fakes/deterministic",
                      root + "/BLAST/blastall");
        std::ofstream(root + "/db/N315.nin");
        // 30 genes of one to four probes; the fake passes about half of the probes, so genes
        // take one to four passes.
        std::mt19937 random(7);
        std::string table = "Probe\tGene\tPos\tSequence\r\n";
        for (int gene = 0; gene < 30; ++gene) {
            const int probes = 1 + static_cast<int>(random() % 4);
            for (int p = 0; p < probes; ++p) {
                std::string sequence;
                for (int b = 0; b < 20; ++b) sequence += "ACGT"[random() % 4];
                table += "g" + std::to_string(gene) + "p" + std::to_string(p) + "\tGENE" +
                         std::to_string(gene) + "\t" + std::to_string(p) + "\t" + sequence + "\r\n";
            }
        }
        std::ofstream(root + "/probes.txt", std::ios::binary) << table;
        setenv("FAKE_SLEEP", "0.02", 1);
    }
    void TearDown() override {
        unsetenv("FAKE_SLEEP");
        unsetenv("FAKE_DIE_ONCE");
    }

    // probesPerSearch 0: the default, as "Find All Possible Probes" is then.
    void WriteSettings(int probesPerSearch, bool summary) {
        std::ofstream settings(root + "/settings.ini");
        settings << "[General]\nInput Filename=" << table
                 << "\nOutput Filename=Outputs/passed.txt\n"
                    "Failed Filename=Outputs/failed.txt\nSummary="
                 << (summary ? 1 : 0) << "\n[BLAST]\nBLAST Data Lib=" << database << "\n";
        if (probesPerSearch > 0) {
            settings << "Get All Probes=0\nProbes per Search=" << probesPerSearch << "\n";
        }
    }

    // pembrask-cli run in a session of its own; its standard output goes to out.txt.
    pid_t Start(bool resume) {
        std::vector<std::string> args = {"run", "--config", "settings.ini", "--results",
                                         "results.tsv"};
        if (resume) args.push_back("--resume");
        const pid_t pid = StartCliInSession(args, root, root + "/out.txt", root + "/err.txt");
        EXPECT_GT(pid, 0);
        return pid;
    }

    // Waits for the program, sending it `signal` after killAfter when that is given: SIGKILL
    // kills it, SIGINT is a Ctrl-C, which it answers by stopping. Returns its exit status, or
    // -1 when it was killed.
    int Finish(pid_t pid, std::chrono::milliseconds killAfter = std::chrono::milliseconds(-1),
               int signal = SIGKILL) {
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (killAfter.count() >= 0 && std::chrono::steady_clock::now() - start >= killAfter) {
                kill(pid, signal);
                waitpid(pid, &status, 0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The outputs and the counts of a run that has ended.
    struct Result {
        std::map<std::string, int> passed, failed;
        std::string counts;  // "Genes: 12 passed, 5 failed"
        std::string rows;    // the results table after its header: each probe with its loop
    };
    Result Outputs() {
        Result result;
        result.passed = Lines(ReadAll(root + "/Outputs/passed.txt"), true);
        result.failed = Lines(ReadAll(root + "/Outputs/failed.txt"), false);
        const std::string rows = ReadAll(root + "/results.tsv");
        const size_t header = rows.find("\nLine\t");
        result.rows = header == std::string::npos ? rows : rows.substr(rows.find('\n', header + 1));
        const std::string out = ReadAll(root + "/out.txt");
        result.counts = out.substr(0, out.find(" ("));
        return result;
    }

    void Clean() {
        for (const char* file : {"Outputs/passed.txt", "Outputs/failed.txt", "results.tsv"}) {
            fs::remove(root + "/" + file);
        }
    }

    // Runs to the end, killing pembrask-cli or stopping it with a Ctrl-C now and then, at a
    // moment from `shortest` to the whole run's length, and continuing with --resume after
    // each, also after a kill before the first verdict. Returns how many kills and stops
    // there were.
    int RunWithKills(std::mt19937& random, std::chrono::milliseconds shortest,
                     std::chrono::milliseconds longest) {
        int kills = 0;
        bool resume = false;
        for (int attempt = 0; attempt < 30; ++attempt) {
            const bool killThisTime = attempt < 3 && random() % 3 != 0;
            const int signal = random() % 2 == 0 ? SIGKILL : SIGINT;
            const auto delay =
                shortest + std::chrono::milliseconds(
                               random() % (std::max(longest, shortest) - shortest).count() + 1);
            const int status = Finish(Start(resume),
                                      killThisTime ? delay : std::chrono::milliseconds(-1), signal);
            if (status == 0) return kills;
            if (status == -1 || status == 130) {
                ++kills;
                resume = true;
                continue;
            }
            ADD_FAILURE() << "exit status " << status << ": " << ReadAll(root + "/err.txt");
            return kills;
        }
        ADD_FAILURE() << "the run never came to its end";
        return kills;
    }

    void KillAndResume(int probesPerSearch, bool summary, int trials,
                       std::chrono::milliseconds shortest = std::chrono::milliseconds(0)) {
        WriteSettings(probesPerSearch, summary);
        Clean();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(Finish(Start(false)), 0) << ReadAll(root + "/err.txt");
        const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        const Result reference = Outputs();
        ASSERT_FALSE(reference.passed.empty());

        std::mt19937 random(static_cast<unsigned>(trials * 31 + probesPerSearch));
        int kills = 0, lost = 0, doubled = 0;
        for (int trial = 0; trial < trials; ++trial) {
            Clean();
            kills += RunWithKills(random, shortest, whole);
            const Result result = Outputs();
            Compare(reference.passed, result.passed, lost, doubled);
            Compare(reference.failed, result.failed, lost, doubled);
            EXPECT_EQ(result.counts, reference.counts) << "trial " << trial;
            // Every probe's outcome, status, first hit and loop, as if never interrupted.
            EXPECT_EQ(result.rows, reference.rows) << "trial " << trial;
        }
        std::printf(
            "probes per search %d, summary %s: %d trials, %d kills and Ctrl-Cs of pembrask-cli, "
            "%d lines lost, %d doubled\n",
            probesPerSearch, summary ? "on" : "off", trials, kills, lost, doubled);
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(doubled, 0);
        EXPECT_GT(kills, 0);
    }

    QTemporaryDir dir;
    std::string root;
    std::string table = "probes.txt";
    std::string database = "db/N315";
};

int Trials() {
    const char* text = std::getenv("PEMBRASK_KILL_TRIALS");
    return text ? std::atoi(text) : 8;
}

TEST_F(ResumeTest, KillsOfPembraskCliLoseAndDoubleNothing) {
    KillAndResume(1, false, Trials());
    KillAndResume(4, true, Trials());
}

TEST_F(ResumeTest, KillsOfARunWithTheRealBlastLoseAndDoubleNothing) {
    // Pembrask's blastall over BLAST+ blastn, on the example table and database.
    const std::string workspace = PEMBRASK_BINARY_DIR "/test-workspace";
    fs::copy_file(PEMBRASK_BINARY_DIR "/tools/blastall/blastall", root + "/BLAST/blastall",
                  fs::copy_options::overwrite_existing);
    table = workspace + "/Example/N315_Example.txt";
    database = workspace + "/db/N315";
    KillAndResume(5, false, 3);
    // At the default settings, killed from 0.1 s on: before, during and after the first
    // verdict, which comes only once the first searches of 500 probes are back.
    KillAndResume(0, false, 4, std::chrono::milliseconds(100));
}

TEST_F(ResumeTest, AKilledSearchIsRetriedInTheNextPass) {
    for (int perSearch : {1, 4}) {
        SCOPED_TRACE("probes per search " + std::to_string(perSearch));
        unsetenv("FAKE_DIE_ONCE");
        WriteSettings(perSearch, false);
        Clean();
        ASSERT_EQ(Finish(Start(false)), 0);
        const Result reference = Outputs();
        // Some searches are killed the first time: their probes are searched again, one loop
        // later, and judged once.
        fs::remove_all(root + "/marks");
        fs::create_directories(root + "/marks");
        setenv("FAKE_DIE_ONCE", (root + "/marks").c_str(), 1);
        Clean();
        ASSERT_EQ(Finish(Start(false)), 0) << ReadAll(root + "/err.txt");
        const Result result = Outputs();
        EXPECT_EQ(result.passed, reference.passed);
        EXPECT_EQ(result.failed, reference.failed);
        EXPECT_EQ(result.counts, reference.counts);
        EXPECT_GT(std::distance(fs::directory_iterator(root + "/marks"), fs::directory_iterator()),
                  0);
        // The same probes in the same order, some of them judged in a later loop.
        EXPECT_NE(result.rows, reference.rows);
        std::istringstream got(result.rows), want(reference.rows);
        int later = 0;
        const auto fields = [](const std::string& row) {
            std::vector<std::string> out;
            std::istringstream in(row);
            for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
            return out;
        };
        constexpr size_t kLoop = 7;  // Line, Probe, Gene, Sequence, Outcome, Status, First Hit
        for (std::string a, b; std::getline(got, a) && std::getline(want, b);) {
            if (a.empty() && b.empty()) continue;
            std::vector<std::string> aFields = fields(a), bFields = fields(b);
            ASSERT_GT(aFields.size(), kLoop) << a;
            ASSERT_GT(bFields.size(), kLoop) << b;
            if (aFields[kLoop] != bFields[kLoop] && !bFields[kLoop].empty()) {
                EXPECT_GT(std::stoi(aFields[kLoop]), std::stoi(bFields[kLoop])) << a;
                ++later;
            }
            aFields[kLoop] = bFields[kLoop];
            EXPECT_EQ(aFields, bFields);
        }
        EXPECT_GT(later, 0);
    }
}

TEST_F(ResumeTest, AResumeOfAFinishedRunSearchesNothingAndGivesItsCounts) {
    // A kill after the results table was finished, before the counts were printed.
    WriteSettings(4, true);
    Clean();
    ASSERT_EQ(Finish(Start(false)), 0) << ReadAll(root + "/err.txt");
    const std::string firstOut = ReadAll(root + "/out.txt");
    const std::string passed = ReadAll(root + "/Outputs/passed.txt");
    const std::string failed = ReadAll(root + "/Outputs/failed.txt");
    const std::string results = ReadAll(root + "/results.tsv");
    // No search may run: a blastall that cannot start would fail the run.
    std::ofstream(root + "/BLAST/blastall", std::ios::trunc) << "#!/bin/sh\nexit 1\n";
    EXPECT_EQ(Finish(Start(true)), 0) << ReadAll(root + "/err.txt");
    EXPECT_EQ(ReadAll(root + "/out.txt"), firstOut);
    EXPECT_NE(ReadAll(root + "/err.txt").find("is complete: nothing is left to search"),
              std::string::npos);
    EXPECT_EQ(ReadAll(root + "/Outputs/passed.txt"), passed);
    EXPECT_EQ(ReadAll(root + "/Outputs/failed.txt"), failed);
    EXPECT_EQ(ReadAll(root + "/results.tsv"), results);
    // A finished run of another table is not taken for this one's.
    std::ofstream(root + "/probes.txt", std::ios::app) << "extra\tGENEX\t1\tACGTACGT\r\n";
    EXPECT_EQ(Finish(Start(true)), 1);
    EXPECT_NE(ReadAll(root + "/err.txt").find("is not the one the results table"),
              std::string::npos);
}

TEST_F(ResumeTest, AResumeRefusesAnotherTableOrOtherSettings) {
    WriteSettings(1, false);
    Clean();
    Finish(Start(false), std::chrono::milliseconds(300));
    ASSERT_TRUE(fs::exists(root + "/results.tsv"));
    const std::string passed = ReadAll(root + "/Outputs/passed.txt");
    WriteSettings(1, true);  // "Summary" on: another result
    EXPECT_EQ(Finish(Start(true)), 1);
    EXPECT_NE(ReadAll(root + "/err.txt").find("The settings are not those the results table"),
              std::string::npos)
        << ReadAll(root + "/err.txt");
    WriteSettings(1, false);
    std::ofstream(root + "/probes.txt", std::ios::app) << "extra\tGENEX\t1\tACGTACGT\r\n";
    EXPECT_EQ(Finish(Start(true)), 1);
    EXPECT_NE(ReadAll(root + "/err.txt").find("is not the one the results table"),
              std::string::npos);
    EXPECT_EQ(ReadAll(root + "/Outputs/passed.txt"), passed);
}

}  // namespace
