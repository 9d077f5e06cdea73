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

}  // namespace
