// Reading database sequences by ordinal id, their definition lines and the title and date of
// the index, straight from the volume files, against small databases that makeblastdb builds
// for the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "blastdb/DatabaseDeflines.h"
#include "blastdb/DatabaseHeader.h"
#include "blastdb/DatabaseSequences.h"
#include "blastdb/DatabaseVolume.h"
#include "process/ChildProcess.h"

namespace fs = std::filesystem;
using namespace pembrask::blastdb;

namespace {

class DatabaseSequencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pembrask-dbseq-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "in.fasta") << ">first\n"
                                         << first_ << "\n>second with an ambiguous base\n"
                                         << second_ << "\n";
        const std::string makeblastdb = pembrask::LocateProgram("makeblastdb");
        ASSERT_FALSE(makeblastdb.empty()) << "makeblastdb (ncbi-blast+) is not installed";
        const auto r = pembrask::RunChild(makeblastdb,
                                          {"-in", (dir_ / "in.fasta").string(), "-dbtype", "nucl",
                                           "-out", (dir_ / "db").string()},
                                          pembrask::ChildOptions());
        ASSERT_TRUE(r.started && r.exited && r.exitStatus == 0)
            << makeblastdb << ": " << r.Describe();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    // Lengths 4k + 3 and 4k + 1: the last packed byte is partly filled.
    const std::string first_ = "ACGTTGCAAGGCTTACCGATAGCTAGGATCCGATCGATTTACGAGCAGT";
    const std::string second_ = "GGATCCAANCTTGCAT";
};

TEST_F(DatabaseSequencesTest, ReadsLengthsAndStretchesByOrdinalId) {
    DatabaseSequences db((dir_ / "db").string());
    ASSERT_EQ(db.Count(), 2);
    EXPECT_EQ(db.Length(0), static_cast<int64_t>(first_.size()));
    EXPECT_EQ(db.Length(1), static_cast<int64_t>(second_.size()));
    EXPECT_EQ(db.Bases(0, 0, db.Length(0)), first_);
    EXPECT_EQ(db.Bases(0, 5, 17), first_.substr(5, 12));
    EXPECT_EQ(db.Bases(0, 40, 1000), first_.substr(40));  // clipped to the sequence
    EXPECT_EQ(db.Bases(0, -3, 2), first_.substr(0, 2));
    EXPECT_FALSE(db.HasAmbiguities(0));

    // The N is stored as some base in the packed sequence, which is what the search compares.
    ASSERT_TRUE(db.HasAmbiguities(1));
    const std::string s = db.Bases(1, 0, db.Length(1));
    EXPECT_EQ(s.substr(0, 8), second_.substr(0, 8));
    EXPECT_EQ(s.substr(9), second_.substr(9));
    EXPECT_NE(std::string("ACGT").find(s[8]), std::string::npos);
    EXPECT_THROW(db.Length(2), std::out_of_range);
}

TEST_F(DatabaseSequencesTest, ReadsTheVolumesAnAliasFileLists) {
    std::ofstream(dir_ / "both.nal") << "TITLE both\nDBLIST db db\n";
    DatabaseSequences db((dir_ / "both").string());
    ASSERT_EQ(db.Count(), 4);
    EXPECT_EQ(db.Bases(2, 0, 10), first_.substr(0, 10));  // the second volume's first sequence
    EXPECT_THROW(DatabaseSequences((dir_ / "missing").string()), std::runtime_error);
}

TEST_F(DatabaseSequencesTest, DeflinesGiveEachSequencesTitleAndTheWayBack) {
    const DatabaseDeflines db((dir_ / "db").string());
    ASSERT_EQ(db.Count(), 2);
    EXPECT_TRUE(db.OrdinalIdsOnly());
    EXPECT_EQ(db.Title(0), "first");
    EXPECT_EQ(db.Title(1), "second with an ambiguous base");
    EXPECT_EQ(db.WithTitle("first"), std::vector<int64_t>{0});
    EXPECT_TRUE(db.WithTitle("second").empty());

    // Two volumes: ordinal ids run on, and a title may name two sequences.
    std::ofstream(dir_ / "both.nal") << "TITLE both\nDBLIST db db\n";
    const DatabaseDeflines both((dir_ / "both").string());
    ASSERT_EQ(both.Count(), 4);
    EXPECT_EQ(both.WithTitle("second with an ambiguous base"), (std::vector<int64_t>{1, 3}));
}

TEST_F(DatabaseSequencesTest, DeflinesTellADatabaseWithItsOwnIds) {
    std::ofstream(dir_ / "ids.fasta") << ">lcl|seq1 first one\n" << first_ << "\n";
    const auto r = pembrask::RunChild(pembrask::LocateProgram("makeblastdb"),
                                      {"-in", (dir_ / "ids.fasta").string(), "-dbtype", "nucl",
                                       "-parse_seqids", "-out", (dir_ / "ids").string()},
                                      pembrask::ChildOptions());
    ASSERT_TRUE(r.started && r.exited && r.exitStatus == 0) << r.Describe();
    const DatabaseDeflines db((dir_ / "ids").string());
    EXPECT_FALSE(db.OrdinalIdsOnly());
    EXPECT_EQ(db.Title(0), "first one");
}

TEST_F(DatabaseSequencesTest, OneIndexReaderGivesTheReportItsTitleAndTheVolumeItsOffsets) {
    // The report's title and date come from the index's header alone: an index cut short
    // after it, or of another type, still names the database, while a volume needs the whole
    // index of a nucleotide database.
    const std::string makeblastdb = pembrask::LocateProgram("makeblastdb");
    for (const std::string version : {"4", "5"}) {
        SCOPED_TRACE("format " + version);
        const std::string db = (dir_ / ("format" + version)).string();
        const auto r =
            pembrask::RunChild(makeblastdb,
                               {"-in", (dir_ / "in.fasta").string(), "-dbtype", "nucl", "-title",
                                "two test sequences", "-blastdb_version", version, "-out", db},
                               pembrask::ChildOptions());
        ASSERT_TRUE(r.started && r.exited && r.exitStatus == 0) << r.Describe();

        DatabaseSummary described;
        DatabaseHeader::Describe(db, described);
        EXPECT_EQ(described.title, "two test sequences");
        EXPECT_FALSE(described.date.empty());
        EXPECT_EQ(described.date.find('\0'), std::string::npos);
        const std::vector<DatabaseVolume> volumes = DatabaseVolume::Open(db);
        ASSERT_EQ(volumes.size(), 1u);
        EXPECT_EQ(volumes[0].title, described.title);
        EXPECT_EQ(volumes[0].date, described.date);
        EXPECT_EQ(volumes[0].Count(), 2);
        EXPECT_EQ(volumes[0].letters, first_.size() + second_.size());

        std::ifstream in(db + ".nin", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // The header ends where the longest length and three offset arrays of 2 + 1 begin.
        const std::string header = bytes.substr(0, bytes.size() - 4 - 3 * 3 * 4);
        std::string protein = bytes;
        protein[7] = 1;  // the type, a big-endian integer after the format
        DatabaseVolume volume;
        for (const std::string& indexOnly : {header, protein}) {
            DatabaseSummary summary;
            EXPECT_TRUE(DatabaseHeader::ParseIndex(indexOnly, summary));
            EXPECT_EQ(summary.title, described.title);
            EXPECT_EQ(summary.date, described.date);
            EXPECT_FALSE(DatabaseVolume::Parse(indexOnly, volume));
        }
        DatabaseSummary untouched{"as given", "", 0, 0};
        EXPECT_FALSE(DatabaseHeader::ParseIndex(header.substr(0, header.size() - 1), untouched));
        EXPECT_EQ(untouched.title, "as given");
    }
}

TEST(DatabaseDeflinesDecodeTest, BytesThatAreNotADeflineSetAreRefused) {
    std::vector<DatabaseDeflines::Defline> lines;
    const std::vector<std::vector<unsigned char>> bad = {
        {},
        {0x30, 0x80, 0x30},                    // cut short
        {0x31, 0x80, 0x00, 0x00},              // a SET, not a SEQUENCE
        {0x30, 0x80, 0xa0, 0x80, 0x00, 0x00},  // a line that is no SEQUENCE
        {0x30, 0x03, 0x30, 0x05, 0x00},        // a length past the end
    };
    for (const auto& b : bad) EXPECT_FALSE(DatabaseDeflines::Decode(b.data(), b.size(), lines));
    // One line titled "ab" whose only id is gnl|BL_ORD_ID|0, as makeblastdb writes it.
    const std::vector<unsigned char> good = {
        0x30, 0x80, 0x30, 0x80, 0xa0, 0x80, 0x1a, 0x02, 'a',  'b',  0x00, 0x00, 0xa1, 0x80, 0x30,
        0x80, 0xaa, 0x80, 0x30, 0x80, 0xa0, 0x80, 0x1a, 0x09, 'B',  'L',  '_',  'O',  'R',  'D',
        '_',  'I',  'D',  0x00, 0x00, 0xa1, 0x80, 0xa0, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_TRUE(DatabaseDeflines::Decode(good.data(), good.size(), lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].title, "ab");
    EXPECT_TRUE(lines[0].ordinalId);
}

TEST(DatabaseSequencesIdTest, OrdinalIdsComeFromIdsOfDatabasesWithoutParsedIds) {
    EXPECT_EQ(DatabaseSequences::OrdinalId("gnl|BL_ORD_ID|0"), 0);
    EXPECT_EQ(DatabaseSequences::OrdinalId("gnl|BL_ORD_ID|2562"), 2562);
    EXPECT_EQ(DatabaseSequences::OrdinalId("gnl|BL_ORD_ID|"), -1);
    EXPECT_EQ(DatabaseSequences::OrdinalId("gnl|BL_ORD_ID|12a"), -1);
    EXPECT_EQ(DatabaseSequences::OrdinalId("NC_002745.2"), -1);
}

}  // namespace
