// Ctrl-C during `pembrask-cli run`: the first stops like "Stop", the second ends at once.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/run/RunFixture.h"

using pembrask::testing::ReadAll;

namespace {

class InterruptTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path().toStdString();
        std::filesystem::create_directories(root + "/BLAST");
        std::filesystem::copy_file(std::string(PEMBRASK_SOURCE_DIR) + "/tests/run/fakes/no-hits",
                                   root + "/BLAST/blastall");
        std::string table = "Id\tGene\tPos\tSequence\r\n";
        for (int i = 0; i < 12; ++i) {
            table += std::to_string(i) + "\tGENE" + std::to_string(i) + "\t1\tACGTACGT" +
                     std::to_string(i) + "\r\n";
        }
        std::ofstream(root + "/probes.txt", std::ios::binary) << table;
        std::ofstream(root + "/settings.ini") << "[Software/Pembrask]\n"
                                                 "Input Filename=probes.txt\n"
                                                 "Output Filename=passed.txt\n"
                                                 "Failed Filename=failed.txt\n";
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FAKE_SLEEP"), QStringLiteral("1"));
        environment.insert(QStringLiteral("FAKE_LOG"), QString::fromStdString(root + "/log"));
        process.setProcessEnvironment(environment);
        // A process group of its own, as a job of a shell: Ctrl-C goes to the whole group.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(QStringLiteral(PEMBRASK_BINARY_DIR "/cli/pembrask-cli"),
                      {QStringLiteral("run"), QStringLiteral("--config"),
                       QString::fromStdString(root + "/settings.ini")});
        ASSERT_TRUE(process.waitForStarted());
        // Wait until the first three searches run.
        for (int i = 0; i < 500 && Starts() < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(Starts(), 3);
    }

    int Starts() {
        const std::string log = ReadAll(root + "/log");
        int n = 0;
        for (size_t at = log.find("start"); at != std::string::npos; at = log.find("start", at + 1)) ++n;
        return n;
    }

    // What a terminal does on Ctrl-C: SIGINT to every process of the foreground group.
    void Interrupt() { ::kill(-static_cast<pid_t>(process.processId()), SIGINT); }

    QTemporaryDir dir;
    std::string root;
    QProcess process;
};

TEST_F(InterruptTest, TheFirstCtrlCLetsTheSearchesRunningFinishAndWrite) {
    Interrupt();
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 130);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("stopping; the searches running now finish"), std::string::npos) << err;
    EXPECT_NE(err.find("pembrask-cli: stopped before the end: 9 genes"), std::string::npos) << err;
    // The three searches alive were not killed by the terminal's Ctrl-C: each wrote its gene.
    EXPECT_EQ(Starts(), 3);
    EXPECT_EQ(pembrask::testing::LinesAfterHeader(ReadAll(root + "/failed.txt"), false).size(), 3u);
}

TEST_F(InterruptTest, ASecondCtrlCEndsAtOnceAndNamesWhatWasNotWritten) {
    Interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Interrupt();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitCode(), 130);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("ended at once; the outcome of these probes was not written:"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("GENE"), std::string::npos) << err;
    EXPECT_EQ(ReadAll(root + "/failed.txt"), "");
}

}  // namespace
