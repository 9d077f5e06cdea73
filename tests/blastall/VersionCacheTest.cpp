// blastn's version asked once and kept until the program file changes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>

#include "tools/blastall/VersionCache.h"

using blastall::CachedVersion;

TEST(VersionCacheTest, AskedOnceUntilTheProgramChanges) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string program = root + "/blastn";
    const std::string cache = root + "/cache/pembrask/blastn-version";
    std::ofstream(program) << "#!/bin/sh\n";
    int asked = 0;
    std::string answer = "blastn: 2.12.0+\n Package: blast 2.12.0\n";
    const auto ask = [&] {
        ++asked;
        return answer;
    };
    EXPECT_EQ(CachedVersion(program, cache, ask), answer);
    EXPECT_EQ(CachedVersion(program, cache, ask), answer);
    EXPECT_EQ(asked, 1);

    // Upgraded in place: a new size and time.
    std::ofstream(program, std::ios::app) << "# 2.13\n";
    answer = "blastn: 2.13.0+\n";
    EXPECT_EQ(CachedVersion(program, cache, ask), answer);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(CachedVersion(program, cache, ask), answer);
    EXPECT_EQ(asked, 2);

    // Another program of the same name elsewhere is another key.
    const std::string other = root + "/other-blastn";
    std::ofstream(other) << "#!/bin/sh\n";
    EXPECT_EQ(CachedVersion(other, cache, ask), answer);
    EXPECT_EQ(asked, 3);

    // No answer is not kept; a cache that cannot be written only costs the time.
    answer.clear();
    std::ofstream(program, std::ios::app) << "#\n";
    EXPECT_EQ(CachedVersion(program, cache, ask), "");
    answer = "blastn: 2.12.0+\n";
    EXPECT_EQ(CachedVersion(program, cache, ask), answer);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(CachedVersion(program, "/proc/no-such/blastn-version", ask), answer);
    EXPECT_EQ(CachedVersion(program, "", ask), answer);
    EXPECT_EQ(asked, 7);
}
