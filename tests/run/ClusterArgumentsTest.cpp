// The words a search sends to SLURM: "Cluster Options" split as a shell would, without one,
// and the srun argument list around the blastall call.

#include <gtest/gtest.h>

#include "pipeline/search/ClusterSearch.h"
#include "settings/RunSettings.h"

using namespace pembrask;

TEST(ClusterArgumentsTest, OptionsSplitLikeAShellWithoutOne) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  --partition=short\t--time=10  --mem=2G ",
         {"--partition=short", "--time=10", "--mem=2G"}},
        {"--comment='two words' --x=\"a \\\"b\\\" c\"", {"--comment=two words", "--x=a \"b\" c"}},
        {"a\\ b 'it''s' \"\"", {"a b", "its", ""}},
        // What a shell would run stays a word: no substitution, no redirection.
        {"$(rm -rf /) `id` >out;x", {"$(rm", "-rf", "/)", "`id`", ">out;x"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_TRUE(SplitWords(c.text, words, error)) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
    for (const char* open : {"'--x", "--x=\"a b", "a \"b\\\""}) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_FALSE(SplitWords(open, words, error)) << open;
        EXPECT_NE(error.find("not closed"), std::string::npos) << open;
    }
}

TEST(ClusterArgumentsTest, SrunRunsBlastallAsATaggedJobWithTheOptionsBeforeIt) {
    RunSettings settings;
    settings.Cluster = "slurm";
    settings.ClusterOptions = "--partition=short --time=10";
    settings.DualProcessor = true;
    const std::vector<std::string> args =
        SrunArguments(settings, "pembrask-h-1-2", "/shared/BLAST", 10, "/shared/BLAST/blastall",
                      {"-p", "blastn", "-i", "Job1.txt"});
    const std::vector<std::string> expected = {"--job-name=pembrask",
                                               "--comment=pembrask-h-1-2",
                                               "--ntasks=1",
                                               "--cpus-per-task=2",
                                               "--chdir=/shared/BLAST",
                                               "--nice=10",
                                               "--partition=short",
                                               "--time=10",
                                               "/shared/BLAST/blastall",
                                               "-p",
                                               "blastn",
                                               "-i",
                                               "Job1.txt"};
    EXPECT_EQ(args, expected);

    settings.DualProcessor = false;
    settings.ClusterOptions.clear();
    const std::vector<std::string> plain = SrunArguments(settings, "t", "/b", 0, "/b/blastall", {});
    EXPECT_EQ(plain, (std::vector<std::string>{"--job-name=pembrask", "--comment=t", "--ntasks=1",
                                               "--cpus-per-task=1", "--chdir=/b", "/b/blastall"}));
    EXPECT_TRUE(UsesSlurm(settings));
    settings.Cluster.clear();
    EXPECT_FALSE(UsesSlurm(settings));
}

TEST(ClusterArgumentsTest, RunTagsDiffer) {
    const std::string a = NewRunTag();
    EXPECT_EQ(a.rfind("pembrask-", 0), 0u);
    EXPECT_EQ(a.find(' '), std::string::npos);
    EXPECT_NE(a, NewRunTag());
}
