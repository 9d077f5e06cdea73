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

// srun takes the last of an option given twice: the user's words go first, so that the run's
// tag, by which its jobs are found and cancelled, stays the job's comment.
TEST(ClusterArgumentsTest, SrunRunsBlastallAsATaggedJobWithTheOptionsBeforeIt) {
    RunSettings settings;
    settings.Cluster = "slurm";
    settings.ClusterOptions = "--partition=short --time=10 --comment=mine -J other";
    settings.DualProcessor = true;
    const std::vector<std::string> args =
        SrunArguments(settings, "pembrask-h-1-2", "/shared/BLAST", 10, "/shared/BLAST/blastall",
                      {"-p", "blastn", "-i", "Job1.txt"});
    const std::vector<std::string> expected = {"--partition=short",
                                               "--time=10",
                                               "--comment=mine",
                                               "-J",
                                               "other",
                                               "--job-name=pembrask",
                                               "--comment=pembrask-h-1-2",
                                               "--ntasks=1",
                                               "--cpus-per-task=2",
                                               "--chdir=/shared/BLAST",
                                               "--nice=10",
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

// A comment among the options would be overridden by the run's tag anyway; the check before
// a run says so instead of dropping the user's word without a word.
TEST(ClusterArgumentsTest, TheChecksRefuseACommentAmongTheOptions) {
    RunSettings settings;
    settings.Cluster = "slurm";
    const std::string end =
        " would replace the comment that tags the run's jobs, by which they are found and "
        "cancelled; leave it out";
    for (const char* comment : {"--comment=mine", "--comment", "--comm=mine"}) {
        settings.ClusterOptions = std::string("--partition=short ") + comment + " --time=10";
        // Only the comment: the options around it are the user's to give.
        std::vector<std::string> aboutTheTag;
        for (const std::string& problem : CheckCluster(settings)) {
            if (problem.find("would replace") != std::string::npos) aboutTheTag.push_back(problem);
        }
        EXPECT_EQ(aboutTheTag, std::vector<std::string>{"Cluster Options: \"" +
                                                        std::string(comment) + "\"" + end});
    }
}

// A word that is no option becomes the job's program in place of blastall, and every search
// would end without a report: the checks before a run refuse it, and name it.
TEST(ClusterArgumentsTest, TheChecksRefuseAWordThatIsNoOption) {
    struct Case {
        const char* options;
        const char* refused;  // the word named, or "" when the options are fine
    };
    const Case cases[] = {
        {"", ""},
        {"--partition=short --time=30 --mem=2G", ""},
        {"-p short -t 30", ""},
        {"--partition short --exclusive -l", ""},
        {"--exclusive=user -pshort", ""},
        {"hostname", "\"hostname\" is no option"},
        {"--time=10 /bin/sh", "\"/bin/sh\" is no option"},
        {"--exclusive hostname", "\"hostname\" is no option"},
        {"-l hostname", "\"hostname\" is no option"},
        {"-p short hostname", "\"hostname\" is no option"},
        {"--partition=short -- hostname", "\"--\" would end srun's options"},
    };
    RunSettings settings;
    settings.Cluster = "slurm";
    for (const Case& c : cases) {
        settings.ClusterOptions = c.options;
        std::vector<std::string> aboutTheWords;
        for (const std::string& problem : CheckCluster(settings)) {
            if (problem.rfind("Cluster Options: ", 0) == 0) aboutTheWords.push_back(problem);
        }
        if (*c.refused == 0) {
            EXPECT_TRUE(aboutTheWords.empty()) << c.options << ": " << aboutTheWords.front();
        } else {
            ASSERT_EQ(aboutTheWords.size(), 1u) << c.options;
            EXPECT_EQ(aboutTheWords.front().rfind(std::string("Cluster Options: ") + c.refused, 0),
                      0u)
                << aboutTheWords.front();
        }
    }
}

TEST(ClusterArgumentsTest, RunTagsDiffer) {
    const std::string a = NewRunTag();
    EXPECT_EQ(a.rfind("pembrask-", 0), 0u);
    EXPECT_EQ(a.find(' '), std::string::npos);
    EXPECT_NE(a, NewRunTag());
}
