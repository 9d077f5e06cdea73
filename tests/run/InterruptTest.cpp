// Ctrl-C during `pembrask-cli run`: the first stops like "Stop", the second ends at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/run/RunFixture.h"

using pembrask::testing::ReadAll;
using pembrask::testing::StartCliInSession;

namespace {

class InterruptTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path().toStdString();
        std::filesystem::create_directories(root + "/BLAST");
        std::filesystem::copy_file(std::string(PEMBRASK_SOURCE_DIR) + "/tests/run/fakes/no-hits",
                                   root + "/BLAST/blastall");
        std::filesystem::create_directories(root + "/db");
        std::ofstream(root + "/db/N315.nin");  // a database the checks before the run find
        std::string table = "Id\tGene\tPos\tSequence\r\n";
        for (int i = 0; i < 12; ++i) {
            table += std::to_string(i) + "\tGENE" + std::to_string(i) + "\t1\tACGTACGT" +
                     "ACGT"[i % 4] + "ACGT"[i / 4] + "\r\n";
        }
        std::ofstream(root + "/probes.txt", std::ios::binary) << table;
        std::ofstream(root + "/settings.ini") << "[Software/Pembrask]\n"
                                                 "Input Filename=probes.txt\n"
                                                 "Output Filename=passed.txt\n"
                                                 "Failed Filename=failed.txt\n"
                                                 "[Software/Pembrask/BLAST]\n"
                                                 "Probes per Search="
                                              << probesPerSearch << "\n";
        // Started in a session of its own, so that it leads its own process group as a job
        // of a shell does: a Ctrl-C reaches the whole group.
        setenv("FAKE_SLEEP", "2", 1);  // long enough that no search ends before the Ctrl-C
        setenv("FAKE_LOG", (root + "/log").c_str(), 1);
        pid = StartCliInSession({"run", "--config", root + "/settings.ini", "--results",
                                 "results.tsv"},
                                root, "/dev/null", root + "/err.txt");
        ASSERT_GT(pid, 0);
        unsetenv("FAKE_SLEEP");
        unsetenv("FAKE_LOG");
        // Wait until the first three searches run.
        WaitForStarts(3);
        ASSERT_EQ(Starts(), 3);
    }

    void WaitForStarts(int starts) {
        for (int i = 0; i < 1000 && Starts() < starts; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    int Ends() {
        const std::string log = ReadAll(root + "/log");
        int n = 0;
        for (size_t at = log.find("end"); at != std::string::npos; at = log.find("end", at + 1))
            ++n;
        return n;
    }

    int Starts() {
        const std::string log = ReadAll(root + "/log");
        int n = 0;
        for (size_t at = log.find("start"); at != std::string::npos; at = log.find("start", at + 1))
            ++n;
        return n;
    }

    // What a terminal does on Ctrl-C: SIGINT to every process of the foreground group.
    void Interrupt() { ::kill(-pid, SIGINT); }

    // Waits for the program's end, up to the time given; returns its exit status, or -1.
    int Finish(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    void TearDown() override {
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    QTemporaryDir dir;
    std::string root;
    pid_t pid = 0;
    int probesPerSearch = 1;  // searches of one probe, in passes
};

// SIGTERM or SIGHUP, sent to the program alone (kill PID, a closed terminal).
class SignalTest : public InterruptTest, public ::testing::WithParamInterface<int> {};

// Searches of four probes each, searched ahead.
class InterruptAheadTest : public InterruptTest {
protected:
    InterruptAheadTest() { probesPerSearch = 500; }
};

TEST_F(InterruptTest, TheFirstCtrlCLetsTheSearchesRunningFinishAndWrite) {
    Interrupt();
    EXPECT_EQ(Finish(std::chrono::seconds(20)), 130);
    const std::string err = ReadAll(root + "/err.txt");
    EXPECT_NE(err.find("stopping; the searches running now finish"), std::string::npos) << err;
    EXPECT_NE(err.find("pembrask-cli: stopped before the end: 9 genes"), std::string::npos) << err;
    // The three searches alive were not killed by the terminal's Ctrl-C: each wrote its gene.
    EXPECT_EQ(Starts(), 3);
    EXPECT_EQ(pembrask::testing::LinesAfterHeader(ReadAll(root + "/failed.txt"), false).size(), 3u);
}

TEST_F(InterruptAheadTest, TheFirstCtrlCEndsTheSearchesAheadAtOnceAndKeepsTheirProbes) {
    Interrupt();
    // The searches would sleep two seconds; they are ended instead.
    EXPECT_EQ(Finish(std::chrono::seconds(20)), 130);
    const std::string err = ReadAll(root + "/err.txt");
    EXPECT_NE(err.find("stopping; the searches running now end, and their probes wait for "
                       "--resume"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("pembrask-cli: stopped before the end: 12 genes not checked to their end"),
              std::string::npos)
        << err;
    EXPECT_EQ(Starts(), 3);
    EXPECT_EQ(ReadAll(root + "/log").find("end"), std::string::npos) << ReadAll(root + "/log");
    EXPECT_EQ(ReadAll(root + "/failed.txt"), "");
}

TEST_F(InterruptTest, ASecondCtrlCEndsAtOnceAndNamesWhatWasNotWritten) {
    Interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Interrupt();
    EXPECT_EQ(Finish(std::chrono::seconds(5)), 130);
    const std::string err = ReadAll(root + "/err.txt");
    EXPECT_NE(err.find("ended at once; the outcome of these probes was not written:"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("GENE"), std::string::npos) << err;
    EXPECT_EQ(ReadAll(root + "/failed.txt"), "");
}

// SIGTERM or SIGHUP stops the run as Stop does, but ends the searches running at once, in
// passes too: nobody may be there to wait for them. Nothing of the run runs on or stays in the
// BLAST folder; the run ends stopped, with its journal, outputs and report whole, and
// --resume continues it to the verdicts of a run left alone.
TEST_P(SignalTest, StopsTheRunAndEndsItsSearchesAtOnce) {
    const int signal = GetParam();
    // The first three probes are judged; the signal comes while the next searches run.
    WaitForStarts(6);
    ASSERT_EQ(Starts(), 6);
    ::kill(pid, signal);
    EXPECT_EQ(Finish(std::chrono::seconds(20)), 128 + signal);
    const std::string err = ReadAll(root + "/err.txt");
    EXPECT_NE(err.find(std::string("pembrask-cli: ") + (signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
                       ": stopping; the searches running now end"),
              std::string::npos)
        << err;
    // The searches ended were not let finish, and none started after.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(Ends(), 3) << ReadAll(root + "/log");
    EXPECT_EQ(Starts(), 6);
    for (const auto& entry : std::filesystem::directory_iterator(root + "/BLAST")) {
        EXPECT_EQ(entry.path().filename(), "blastall") << "left behind: " << entry.path();
    }
    const std::string results = ReadAll(root + "/results.tsv");
    EXPECT_NE(results.substr(0, results.find('\n')).find(", stopped before the end"),
              std::string::npos)
        << results;
    EXPECT_EQ(pembrask::testing::LinesAfterHeader(ReadAll(root + "/failed.txt"), false).size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(root + "/passed.report.html"));

    pid = StartCliInSession({"run", "--config", root + "/settings.ini", "--results",
                             "results.tsv", "--resume"},
                            root, "/dev/null", root + "/err.txt");
    EXPECT_EQ(Finish(std::chrono::seconds(60)), 0) << ReadAll(root + "/err.txt");
    std::vector<std::string> failed =
        pembrask::testing::LinesAfterHeader(ReadAll(root + "/failed.txt"), false);
    EXPECT_EQ(failed.size(), 12u);
    EXPECT_EQ(std::set<std::string>(failed.begin(), failed.end()).size(), 12u);
}

INSTANTIATE_TEST_SUITE_P(TermAndHangUp, SignalTest, ::testing::Values(SIGTERM, SIGHUP));

}  // namespace
