// The window's folders of kept reports: each held while its window lives, and those left by a
// window that was killed removed by the next one, whatever else lies in the temporary folder.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "pipeline/run/ReportsFolder.h"

using namespace pembrask;

namespace {

namespace fs = std::filesystem;

TEST(ReportsFolder, OnlyTheFoldersNoWindowHoldsAreRemoved) {
    QTemporaryDir dir;
    const std::string tmp = dir.path().toStdString();
    auto held = std::make_unique<ReportsFolder>(tmp);
    ASSERT_TRUE(held->Valid()) << held->Error();
    EXPECT_EQ(fs::status(held->Path()).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::create_directories(tmp + "/pembrask-reports-left/deeper");
    fs::create_directories(tmp + "/pembrask-other");
    fs::create_directories(tmp + "/mine");

    EXPECT_EQ(RemoveAbandonedReportsFolders(tmp), 1);
    EXPECT_TRUE(fs::exists(held->Path()));
    EXPECT_FALSE(fs::exists(tmp + "/pembrask-reports-left"));
    EXPECT_TRUE(fs::exists(tmp + "/pembrask-other"));
    EXPECT_TRUE(fs::exists(tmp + "/mine"));

    const std::string path = held->Path();
    held.reset();
    EXPECT_FALSE(fs::exists(path));
    // A temporary folder that is none: nothing to make, nothing to remove.
    EXPECT_FALSE(ReportsFolder(tmp + "/missing").Valid());
    EXPECT_EQ(RemoveAbandonedReportsFolders(tmp + "/missing"), 0);
}

}  // namespace
