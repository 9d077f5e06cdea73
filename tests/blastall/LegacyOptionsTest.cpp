// The legacy command line and the blastn call made from it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/blastall/LegacyOptions.h"
#include "tools/blastall/QueryFile.h"

using namespace blastall;

namespace {

// The value that follows `option` in a blastn argument list, or "(absent)".
std::string ValueOf(const std::vector<std::string>& args, const std::string& option) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == option) {
            return args[i + 1];
        }
    }
    return "(absent)";
}

TEST(BlastallOptionsTest, EveryLegacyDefaultIsPassedExplicitly) {
    const auto args =
        LegacyOptions::Parse({"-p", "blastn", "-d", "../db/N315", "-i", "7.in", "-o", "7.out"})
            .BlastnArguments();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"-task", "blastn"},
        {"-db", "../db/N315"},
        {"-query", "-"},
        {"-reward", "1"},
        {"-penalty", "-3"},
        {"-gapopen", "5"},
        {"-gapextend", "2"},
        {"-word_size", "11"},
        {"-evalue", "10"},
        {"-dust", "20 64 1"},
        {"-soft_masking", "false"},
        {"-strand", "both"},
        {"-max_target_seqs", "500"},
        {"-num_threads", "1"},
        {"-outfmt", "15"},
    };
    for (const auto& [option, value] : expected) {
        EXPECT_EQ(ValueOf(args, option), value) << option;
    }
    EXPECT_EQ(ValueOf(args, "-out"), "(absent)");  // the JSON comes back on standard output
}

TEST(BlastallOptionsTest, LegacyOptionsMapOntoBlastPlus) {
    const auto args =
        LegacyOptions::Parse({"-pblastn", "-d", "db", "-i", "q",  "-a", "2",  "-e", "0.001",
                              "-W",       "15", "-F", "F",  "-r", "2",  "-q", "-3", "-G",
                              "6",        "-E", "3",  "-S", "2",  "-v", "5",  "-b", "800"})
            .BlastnArguments();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"-num_threads", "2"}, {"-evalue", "0.001"},
        {"-word_size", "15"},  {"-dust", "no"},
        {"-reward", "2"},      {"-penalty", "-3"},
        {"-gapopen", "6"},     {"-gapextend", "3"},
        {"-strand", "minus"},  {"-max_target_seqs", "800"}};
    for (const auto& [option, value] : expected) {
        EXPECT_EQ(ValueOf(args, option), value) << option;
    }
    // Seeds-only masking keeps the filtered letters for the extension.
    EXPECT_EQ(ValueOf(LegacyOptions::Parse({"-p", "blastn", "-F", "m D"}).BlastnArguments(),
                      "-soft_masking"),
              "true");
}

TEST(BlastallOptionsTest, BadCommandLinesAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"-d", "db"},                   // no program
        {"-p", "blastx", "-d", "db"},   // not a nucleotide search
        {"-p", "blastn", "-Z", "3"},    // unknown option
        {"-p", "blastn", "-d"},         // missing value
        {"-p", "blastn", "-a", "two"},  // not a number
        {"-p", "blastn", "-m", "8"},    // only the pairwise report is written
        {"-p", "blastn", "-F", "S"},    // a filter blastn does not have
        {"-p", "blastn", "stray"},
    };
    for (const auto& args : bad) {
        EXPECT_THROW(LegacyOptions::Parse(args), std::invalid_argument) << args.back();
    }
}

TEST(BlastallQueryFileTest, RecordsKeepTheirTextAndTitlesAsTyped) {
    const auto titles = [](const std::string& text) {
        std::vector<std::string> out;
        for (const QueryRecord& r : QueryFile::Split(text)) {
            out.push_back(r.title);
        }
        return out;
    };
    EXPECT_EQ(titles("ACGTACGT"), std::vector<std::string>{""});
    EXPECT_EQ(titles(">p1 first probe\r\nACGT\r\n>p2\nAC\nGT\n>  p3 padded \nA"),
              (std::vector<std::string>{"p1 first probe", "p2", "p3 padded"}));
    EXPECT_TRUE(QueryFile::Split(" \n").empty());

    // The texts, put back together, are the file again: each record goes to blastn as typed.
    const std::string file = "\n>a x\nAC>GT\nTT\n>b\n\n>c\nGG";
    const auto records = QueryFile::Split(file);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, ">a x\nAC>GT\nTT\n");
    EXPECT_EQ(records[1].text, ">b\n\n");
    EXPECT_EQ(records[2].text, ">c\nGG");
    EXPECT_EQ(QueryFile::Split("ACGT\nACGT\n").front().text, "ACGT\nACGT\n");
}

}  // namespace
