// A BLAST folder that other users may write, as the storage a cluster's nodes share often is:
// nothing another user plants there is written through or run.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "pipeline/search/BlastSearch.h"
#include "process/ChildProcess.h"
#include "settings/RunSettings.h"
#include "tests/run/RunFixture.h"

using namespace pembrask;
using pembrask::testing::ReadAll;

namespace {

namespace fs = std::filesystem;

void WriteProgram(const std::string& path) {
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    ::chmod(path.c_str(), 0755);
}

// The blastn beside blastall is run only from a folder that no one but its owner (this user,
// or root) may write; else the one on PATH, from a folder of PATH that others may not write.
TEST(LocateProgram, AProgramBesideIsTakenOnlyFromAFolderNoOneElseMayWrite) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string system = root + "/system";
    const std::string open = root + "/open";  // a folder of PATH that anyone may write
    fs::create_directories(system);
    fs::create_directories(open);
    ::chmod(open.c_str(), 01777);
    WriteProgram(open + "/blastn");
    WriteProgram(system + "/blastn");
    const std::string path = open + ":" + system;
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        bool otherOwner;  // the file belongs to another user (only root can make that here)
        bool besideTaken;
    };
    const Case cases[] = {
        {"a folder of the user's own", 0755, 0755, false, true},
        {"a folder its group may write", 0775, 0755, false, false},
        {"a folder anyone may write", 0777, 0755, false, false},
        {"a shared folder with the sticky bit", 01777, 0755, false, false},
        {"a blastn anyone may write", 0755, 0757, false, false},
        {"a blastn of another user", 0755, 0755, true, false},
    };
    for (const Case& c : cases) {
        if (c.otherOwner && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        const std::string beside = root + "/beside";
        fs::remove_all(beside);
        fs::create_directories(beside);
        WriteProgram(beside + "/blastn");
        ::chmod((beside + "/blastn").c_str(), c.fileMode);
        if (c.otherOwner) {
            ASSERT_EQ(::chown((beside + "/blastn").c_str(), 65534, 65534), 0);
        }
        ::chmod(beside.c_str(), c.folderMode);
        EXPECT_EQ(LocateProgram("blastn", beside, path),
                  c.besideTaken ? beside + "/blastn" : system + "/blastn");
    }
    EXPECT_EQ(LocateProgram("blastn", "", open), "");
}

// Each search object keeps its query and report files in a folder of its own inside the BLAST
// folder: a name no one can foresee, which only this user may enter, gone with the object.
// What another user planted in the BLAST folder is left as it was, and never written through.
TEST(BlastSearch, QueriesAndReportsLieInAPrivateFolderOfTheirOwn) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    fs::create_directories(root + "/BLAST");
    ::chmod((root + "/BLAST").c_str(), 01777);
    // blastall notes where its query is, and how open that file and its folder are.
    std::ofstream(root + "/BLAST/blastall")
        << "#!/bin/sh\n"
           "while [ $# -gt 0 ]; do case \"$1\" in -i) in=\"$2\";; -o) out=\"$2\";; esac; "
           "shift; done\n"
           "echo \"$in $(stat -c %a \"$(dirname \"$in\")\") $(stat -c %a \"$in\")\" >> ../seen\n"
           "printf 'BLASTN 2.2.26\\n\\nQuery= x\\n (10 letters)\\n\\n ***** No hits found "
           "******\\n\\n  Database: db\\n' > \"$out\"\n";
    ::chmod((root + "/BLAST/blastall").c_str(), 0755);
    // Links planted under every name of the files of the earlier layout, beside blastall.
    std::ofstream(root + "/victim") << "mine\n";
    for (const char* planted : {"1.in", "1.out", "pembrask-1.in"}) {
        fs::create_symlink(root + "/victim", root + "/BLAST/" + planted);
    }
    RunSettings settings = DefaultSettings();
    settings.BlastLocation = root + "/BLAST/blastall";
    settings.BlastDataLib = root + "/db/N315";
    std::set<std::string> folders;
    for (int search = 0; search < 2; ++search) {
        BlastSearch blast(settings);
        for (int again = 0; again < 2; ++again) {
            const SearchOutcome outcome = blast.Run({{"", "ACGTACGTAC"}}, "1", 0);
            ASSERT_TRUE(outcome.gotReport) << outcome.missingReason;
        }
    }
    std::istringstream seen(ReadAll(root + "/seen"));
    const std::regex private_(R"(\.pembrask-[A-Za-z0-9]{6}/1\.in 700 600)");
    int searches = 0;
    for (std::string line; std::getline(seen, line); ++searches) {
        EXPECT_TRUE(std::regex_match(line, private_)) << line;
        folders.insert(line.substr(0, line.find('/')));
    }
    EXPECT_EQ(searches, 4);
    EXPECT_EQ(folders.size(), 2u);  // one for each search object, used by all its searches
    EXPECT_EQ(ReadAll(root + "/victim"), "mine\n");
    for (const auto& entry : fs::directory_iterator(root + "/BLAST")) {
        EXPECT_EQ(entry.path().filename().string().rfind(".pembrask-", 0), std::string::npos)
            << "left behind: " << entry.path();
    }
}

}  // namespace
