#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/FileBytes.h"

namespace {

using pembrask::ReadFileBytes;
using pembrask::ReplaceFileBytes;

std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
    return bytes;
}

// A file replaced whole or not at all, through a ".part" of its own beside it.
TEST(ReplaceFileBytes, TheFileIsReplacedWholeOrLeftAsItWas) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "filebytes-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    const std::string path = dir + "/report.html";

    ASSERT_TRUE(pembrask::WriteFileBytes(path, "old"));
    ASSERT_TRUE(ReplaceFileBytes(path, "new page"));
    EXPECT_EQ(Read(path), "new page");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // A pipe left where the ".part" goes is neither waited on nor written through.
    ASSERT_EQ(::mkfifo((path + ".part").c_str(), 0600), 0);
    ASSERT_TRUE(ReplaceFileBytes(path, "newer page"));
    EXPECT_EQ(Read(path), "newer page");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // A folder that cannot be written: the old file stays, errno says why.
    ::chmod(dir.c_str(), 0500);
    const bool replaced = ReplaceFileBytes(path, "lost");
    const int error = errno;
    ::chmod(dir.c_str(), 0700);
    if (::geteuid() != 0) {  // root writes anywhere
        EXPECT_FALSE(replaced);
        EXPECT_EQ(error, EACCES);
        EXPECT_EQ(Read(path), "newer page");
    }
    EXPECT_FALSE(ReplaceFileBytes(dir + "/missing/report.html", "x"));
    EXPECT_EQ(errno, ENOENT);
    std::filesystem::remove_all(dir);
}

// A results table or a report the user made private, or shared, keeps its permissions when
// a run replaces it, whatever the umask would give a new file.
TEST(ReplaceFileBytes, TheNewFileKeepsTheOldOnesPermissions) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "filebytes-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string path = pattern + "/results.tsv";
    const mode_t umaskBefore = ::umask(022);
    for (const mode_t mode : {0600, 0640, 0660, 0664, 0604}) {
        ASSERT_TRUE(pembrask::WriteFileBytes(path, "old"));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(ReplaceFileBytes(path, "new"));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(Read(path), "new");
    }
    // A file that was not there gets what the umask gives.
    ::unlink(path.c_str());
    ASSERT_TRUE(ReplaceFileBytes(path, "first"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    ::umask(umaskBefore);
    std::filesystem::remove_all(pattern);
}

}  // namespace
