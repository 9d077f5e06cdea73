// pembrask-cli makedb with the real makeblastdb, read back with the real blastdbcmd.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "cli/Cli.h"
#include "genedb/CdsFasta.h"
#include "genedb/GffGenes.h"
#include "genedb/TextFile.h"
#include "pipeline/judging/FirstHitGene.h"

using namespace pembrask;
using namespace pembrask::genedb;

namespace {

const std::string kData = std::string(PEMBRASK_TEST_DATA) + "/genedb/";

std::string ReadData(const std::string& path) {
    std::string text;
    std::string error;
    EXPECT_TRUE(ReadTextFile(path, text, error)) << error;
    return text;
}

// blastdbcmd's output for the database: "title<TAB>sequence" per record, in database order.
// BLAST+ splits -db at blanks, so it runs in the database's folder.
std::vector<std::string> DatabaseRecords(const std::string& db, std::string& info) {
    const QString folder = QString::fromStdString(db.substr(0, db.rfind('/')));
    const QString name = QString::fromStdString(db.substr(db.rfind('/') + 1));
    QProcess infoProcess;
    infoProcess.setWorkingDirectory(folder);
    infoProcess.start(QStringLiteral("blastdbcmd"),
                      {QStringLiteral("-db"), name, QStringLiteral("-info")});
    EXPECT_TRUE(infoProcess.waitForFinished(60000));
    info = infoProcess.readAllStandardOutput().toStdString();

    QProcess dump;
    dump.setWorkingDirectory(folder);
    dump.start(QStringLiteral("blastdbcmd"),
               {QStringLiteral("-db"), name, QStringLiteral("-entry"), QStringLiteral("all"),
                QStringLiteral("-outfmt"), QStringLiteral("%t\t%s")});
    EXPECT_TRUE(dump.waitForFinished(60000));
    EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    std::vector<std::string> records;
    std::istringstream lines(dump.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) records.push_back(line);
    return records;
}

std::vector<std::string> Expected(const GeneSet& genes) {
    std::vector<std::string> records;
    for (const GeneRecord& r : genes.records) records.push_back(r.title + "\t" + r.sequence);
    return records;
}

// The records GenesFromGff makes of the annotations on the genome.
std::vector<std::string> FromGff(const std::string& genomeText,
                                 const std::vector<std::string>& gffPaths, GenomeRest rest) {
    std::vector<GffFile> files;
    for (const std::string& path : gffPaths) files.push_back(ParseGff3(ReadData(path)));
    std::vector<const GffFile*> pointers;
    for (const GffFile& file : files) pointers.push_back(&file);
    Genome genome(ParseFasta(genomeText.empty() ? files[0].fasta : genomeText).records);
    return Expected(GenesFromGff(pointers, genome, rest));
}

TEST(MakeDbEndToEnd, DatabasesHoldOneRecordPerGeneUnderItsTitleAndTheRestOfTheGenome) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString() + "/";

    // The genome packed, as NCBI serves it.
    const std::string genomeText = ReadData(kData + "N315_1-12500.fna");
    const std::string packed = base + "N315.fna.gz";
    gzFile file = gzopen(packed.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    gzwrite(file, genomeText.data(), static_cast<unsigned>(genomeText.size()));
    ASSERT_EQ(gzclose(file), Z_OK);

    // Two CDS under one locus tag, as two merged annotations may have.
    const std::string twice = base + "twice.gff3";
    std::ofstream(twice) << "NC_002745.2\tx\tCDS\t517\t1878\t.\t+\t0\tID=a;locus_tag=L1\n"
                            "NC_002745.2\tx\tCDS\t9762\t10592\t.\t-\t0\tID=b;locus_tag=L1\n";
    // rRNA genes as barrnap writes them, to read beside prodigal's protein genes.
    const std::string rrna = base + "rrna.gff";
    std::ofstream(rrna) << "##gff-version 3\n"
                           "NC_002745.2\tbarrnap:0.9\trRNA\t100\t400\t0\t-\t.\t"
                           "Name=16S_rRNA;product=16S ribosomal RNA\n";

    const std::string ncbi = kData + "ncbi.gff3";
    const std::string prokka = kData + "prokka.gff";
    const std::string prodigal = kData + "prodigal.gff";
    const std::string cds = kData + "cds_from_genomic.fna";
    const std::string standIns =
        ", one record for each of its CDS, rRNA, tRNA and tmRNA features (it has no gene "
        "features)\n";
    const std::string genome = "Genome: " + packed + " (1 sequence)\n";
    const std::string ncbiSkipped =
        "Skipped line 28 (SA0009): past the end of the sequence NC_002745.2 (12500 bases; the "
        "feature ends at 12620)\n"
        "Skipped line 32 (SAP001): its sequence NC_003140.1 is not in the genome\n";

    struct Case {
        std::vector<std::string> args;
        std::string db;  // the folder holds a blank: makeblastdb must still find its input
        std::string report;
        std::vector<std::string> records;
    };
    // Between the genes of ncbi.gff3 lie 1-516, 1879-2155, 3290-3678, 5025-5033 (9 bases: left
    // out), 6969-7004, 9675-9761, 10593-10619, 10693-10899 and 12415-12500. Between those of
    // prokka.gff and its CRISPR array: 1-516, 1879-2155, 3290-3678, 5025-5100, 5178-5200,
    // 5317-5399 and 5521-5600. Between prodigal's genes and the rRNA at 100-400: 1-99, 401-516,
    // and those of ncbi.gff3 from 1879 on, 10593-10899 in one.
    const std::vector<Case> cases = {
        {{"--genome", packed, "--gff", ncbi},
         base + "gene dbs/ncbi",
         "Annotation: " + ncbi + ", one record for each of its gene features\n" + genome +
             "Rest of genome: 0 other features and 8 intergenic stretches, 1 stretch under 11 "
             "bases left out (no search can start in them)\n" +
             ncbiSkipped +
             "Wrote 9 genes and 8 other records (0 other features, 8 intergenic) to " + base +
             "gene dbs/ncbi (2 features skipped, 0 names repeated)\n",
         FromGff(genomeText, {ncbi}, GenomeRest::Added)},
        {{"--genome", packed, "--gff", ncbi, "--genes-only"},
         base + "genes-only",
         "Annotation: " + ncbi + ", one record for each of its gene features\n" + genome +
             "Rest of genome: left out (--genes-only)\n" + ncbiSkipped + "Wrote 9 genes to " +
             base + "genes-only (2 features skipped, 0 names repeated)\n",
         FromGff(genomeText, {ncbi}, GenomeRest::LeftOut)},
        {{"--gff", prokka},
         base + "gene dbs/prokka",
         "Annotation: " + prokka + standIns + "Genome: the ##FASTA section of " + prokka +
             " (1 sequence)\n"
             "Rest of genome: 1 other feature and 7 intergenic stretches, 0 stretches under 11 "
             "bases left out (no search can start in them)\n"
             "Wrote 6 genes and 8 other records (1 other feature, 7 intergenic) to " +
             base + "gene dbs/prokka\n",
         FromGff("", {prokka}, GenomeRest::Added)},
        {{"--cds", cds, "--genes-only"},
         base + "cds",
         "Genes: " + cds +
             ", one record for each of its records\n"
             "Rest of genome: none, a --cds file has no genome; the genes alone\n"
             "Wrote 5 genes to " +
             base + "cds\n",
         Expected(GenesFromCdsFasta(ParseFasta(ReadData(cds)).records))},
        {{"--genome", packed, "--gff", twice, "--genes-only"},
         base + "twice",
         "Annotation: " + twice + standIns + genome +
             "Rest of genome: left out (--genes-only)\n"
             "Repeated name L1: lines 1 and 2; every record is kept\n"
             "Wrote 2 genes to " +
             base + "twice (0 features skipped, 1 name repeated)\n",
         FromGff(genomeText, {twice}, GenomeRest::LeftOut)},
        {{"--genome", packed, "--gff", prodigal, "--gff", rrna},
         base + "prodigal",
         "Annotation: " + prodigal + standIns + "Annotation: " + rrna + standIns + genome +
             "Rest of genome: 0 other features and 8 intergenic stretches, 1 stretch under 11 "
             "bases left out (no search can start in them)\n"
             "Wrote 9 genes and 8 other records (0 other features, 8 intergenic) to " +
             base + "prodigal\n",
         FromGff(genomeText, {prodigal, rrna}, GenomeRest::Added)},
    };

    for (const Case& c : cases) {
        std::vector<std::string> args = {"makedb", "--out", c.db};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(cli::RunCli(args, out, err), cli::kExitOk) << c.db << ": " << err.str();
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(out.str(), c.report);

        std::string info;
        const std::vector<std::string> records = DatabaseRecords(c.db, info);
        ASSERT_FALSE(c.records.empty());
        EXPECT_EQ(records, c.records) << c.db;
        const std::string name = c.db.substr(c.db.rfind('/') + 1);
        EXPECT_EQ(info.rfind("Database: " + name + "\n", 0), 0u) << info;

        // The database's one build folder holds its volume; the FASTA handed to makeblastdb
        // is gone.
        const std::string folder = c.db.substr(0, c.db.rfind('/'));
        std::vector<std::string> builds;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("." + name + ".makedb-", 0) == 0) builds.push_back(file);
        }
        ASSERT_EQ(builds.size(), 1u) << c.db;
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + builds[0] + "/" + name + ".nsq"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + builds[0] + "/genes.fasta"));
    }
}

// Every file of a folder with its bytes, by name.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;  // the build folders are looked at apart
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()].assign(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// The build folders in a folder: ".NAME.makedb-XXXXXX".
std::vector<std::string> BuildFolders(const std::string& folder) {
    std::vector<std::string> builds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".makedb-") != std::string::npos) builds.push_back(name);
    }
    return builds;
}

TEST(MakeDbEndToEnd, AnOlderDatabaseIsReplacedOnlyWhenTheNewOneIsMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString() + "/";
    const std::string db = base + "db/genes";
    const std::string cds = kData + "cds_from_genomic.fna";
    const auto makedb = [&db](std::vector<std::string> args) {
        args.insert(args.begin(), {"makedb", "--out", db});
        std::ostringstream out;
        std::ostringstream err;
        const int status = cli::RunCli(args, out, err);
        return std::to_string(status) + " " + err.str();
    };
    // An older database made by makeblastdb itself, as volume files beside the alias's place,
    // and a file of the user's.
    std::filesystem::create_directories(base + "db");
    std::ofstream(base + "genes.fna") << ">old\nACGTACGTAC\n";
    QProcess made;
    made.setWorkingDirectory(QString::fromStdString(base + "db"));
    made.start(QStringLiteral("makeblastdb"),
               {QStringLiteral("-in"), QString::fromStdString(base + "genes.fna"),
                QStringLiteral("-dbtype"), QStringLiteral("nucl"), QStringLiteral("-out"),
                QStringLiteral("genes")});
    ASSERT_TRUE(made.waitForFinished(60000));
    ASSERT_EQ(made.exitCode(), 0);
    std::ofstream(base + "db/genes.fasta") << ">mine\nACGT\n";
    const std::map<std::string, std::string> before = FolderFiles(base + "db");

    // A makeblastdb that leaves half a database behind and fails.
    const std::string broken = base + "broken-makeblastdb";
    std::ofstream(broken) << "#!/bin/sh\n"
                             "while [ $# -gt 0 ]; do [ \"$1\" = -out ] && out=\"$2\"; shift; done\n"
                             "echo cut > \"$out.nsq\"; echo cut > \"$out.nin\"; exit 3\n";
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    EXPECT_EQ(makedb({"--cds", cds, "--makeblastdb", broken}),
              "1 pembrask-cli: makeblastdb failed (exit status 3)\n");
    EXPECT_EQ(FolderFiles(base + "db"), before);
    EXPECT_TRUE(BuildFolders(base + "db").empty());

    // Made twice: each time the alias names the one build folder left, whose volume holds the
    // genes, and the older database's own files are gone.
    const std::string genomeText = ReadData(kData + "N315_1-12500.fna");
    std::ofstream(base + "N315.fna") << genomeText;
    const std::string ncbi = kData + "ncbi.gff3";
    const std::vector<std::string> fromGff = FromGff(genomeText, {ncbi}, GenomeRest::Added);
    std::string info;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(makedb({"--genome", base + "N315.fna", "--gff", ncbi}), "0 ");
        EXPECT_EQ(DatabaseRecords(db, info), fromGff);
        const std::map<std::string, std::string> after = FolderFiles(base + "db");
        const std::vector<std::string> builds = BuildFolders(base + "db");
        ASSERT_EQ(builds.size(), 1u);
        EXPECT_EQ(after.at("genes.nal"), "TITLE genes\nDBLIST " + builds.front() + "/genes\n");
        EXPECT_EQ(after.at("genes.fasta"), ">mine\nACGT\n");
        for (const char* gone : {"genes.nin", "genes.nsq", "genes.nhr", "genes.ndb"}) {
            EXPECT_EQ(after.count(gone), 0u) << gone;
        }
    }
}

// What the rest of the genome is for, with the real BLAST+: a probe of DNA between genes is
// found only in a database that holds the rest, on a record that a run never takes for a gene,
// while the genes' titles still name their genes.
TEST(MakeDbEndToEnd, AProbeBetweenGenesIsFoundOnlyWithTheRestOfTheGenome) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString() + "/";
    const std::string genome = kData + "N315_1-12500.fna";
    const std::string ncbi = kData + "ncbi.gff3";
    const std::string genomeText = ReadData(genome);
    // An IS element around the pseudogene SA0008, in a file of its own.
    const std::string element = base + "element.gff";
    std::ofstream(element) << "NC_002745.2\tRefSeq\tmobile_genetic_element\t10850\t12450\t.\t+\t.\t"
                              "mobile_element_type=insertion sequence:IS1181\n";
    // Bases 101-150, inside the 516 bases before dnaA.
    std::ofstream(base + "probe.fa")
        << ">probe\n"
        << Genome(ParseFasta(genomeText).records)[0].bases.substr(100, 50) << "\n";

    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string hits;
        size_t elementRecords;  // the IS element, less the pseudogene: 10850-10899, 12415-12450
    };
    const std::vector<Case> cases = {
        {"rest",
         {"--gff", element},
         "intergenic:1-516 intergenic:1-516\t100.000\t50\t101\t150\n",
         2},
        {"genes", {"--gff", element, "--genes-only"}, "", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"makedb", "--genome", genome,       "--gff",
                                         ncbi,     "--out",    base + c.name};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(cli::RunCli(args, out, err), cli::kExitOk) << err.str();

        QProcess search;
        search.setWorkingDirectory(dir.path());
        search.start(
            QStringLiteral("blastn"),
            {QStringLiteral("-task"), QStringLiteral("blastn"), QStringLiteral("-db"),
             QString::fromLatin1(c.name), QStringLiteral("-query"), QStringLiteral("probe.fa"),
             QStringLiteral("-outfmt"), QStringLiteral("6 stitle pident length sstart send")});
        ASSERT_TRUE(search.waitForFinished(60000));
        EXPECT_EQ(search.exitCode(), 0) << search.readAllStandardError().toStdString();
        EXPECT_EQ(search.readAllStandardOutput().toStdString(), c.hits) << c.name;

        std::string info;
        size_t elements = 0;
        for (const std::string& record : DatabaseRecords(base + c.name, info)) {
            elements += record.rfind("mobile_genetic_element:", 0) == 0;
            const std::string title = record.substr(0, record.find('\t'));
            const bool rest = title.rfind("intergenic:", 0) == 0 ||
                              title.rfind("mobile_genetic_element:IS1181:", 0) == 0;
            EXPECT_EQ(GeneNamesOfTitle(title).empty(), rest) << title;
        }
        EXPECT_EQ(elements, c.elementRecords) << c.name;
    }
}

// The real pembrask-cli as a process of its own, which a test may end from outside.
pid_t StartCli(const std::vector<std::string>& args) {
    const std::string cli = std::string(PEMBRASK_BINARY_DIR) + "/cli/pembrask-cli";
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(cli.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(cli.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// makedb ended from outside while makeblastdb works: by a signal it can take, it removes its
// build folder at once; killed outright, it leaves the folder, and the next makedb removes
// it. Either way the older database stays whole and in place.
TEST(MakeDbEndToEnd, AMakedbEndedHalfWayLeavesTheOldDatabaseAndNoBuildFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString() + "/";
    const std::string db = base + "db/genes";
    const std::string cds = kData + "cds_from_genomic.fna";
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(cli::RunCli({"makedb", "--out", db, "--cds", cds}, out, err), 0) << err.str();
    std::string info;
    const std::vector<std::string> records = DatabaseRecords(db, info);
    ASSERT_FALSE(records.empty());

    // A makeblastdb that writes part of a database, says so, and works on for a long time.
    const std::string slow = base + "slow-makeblastdb";
    std::ofstream(slow) << "#!/bin/sh\n"
                           "while [ $# -gt 0 ]; do [ \"$1\" = -out ] && out=\"$2\"; shift; done\n"
                           "echo half > \"$out.nsq\"; echo $$ > \"" << base << "started\"\n"
                           "exec sleep 60\n";
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    struct Case {
        int signal;
        int status;  // the exit status, or the signal that ended it
        bool leftUntilNext;
    };
    for (const Case& c : {Case{SIGTERM, 128 + SIGTERM, false}, Case{SIGHUP, 128 + SIGHUP, false},
                          Case{SIGINT, 128 + SIGINT, false}, Case{SIGKILL, SIGKILL, true}}) {
        std::filesystem::remove(base + "started");
        const pid_t pid =
            StartCli({"makedb", "--out", db, "--cds", cds, "--makeblastdb", slow});
        for (int i = 0; i < 600 && !std::filesystem::exists(base + "started"); ++i) {
            ::usleep(50 * 1000);
        }
        ASSERT_TRUE(std::filesystem::exists(base + "started")) << c.signal;
        ASSERT_EQ(BuildFolders(base + "db").size(), 2u) << c.signal;  // the database's, the new
        ::kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (c.signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            // Its makeblastdb, in a process group of its own, lives on: ended here by its id.
            std::ifstream started(base + "started");
            pid_t child = 0;
            started >> child;
            if (child > 0) ::kill(child, SIGKILL);
        } else {
            EXPECT_TRUE(WIFEXITED(status)) << c.signal;
            EXPECT_EQ(WEXITSTATUS(status), c.status) << c.signal;
        }
        EXPECT_EQ(BuildFolders(base + "db").size(), c.leftUntilNext ? 2u : 1u) << c.signal;
        EXPECT_EQ(DatabaseRecords(db, info), records) << c.signal;
    }
    // The next makedb clears away what the killed one left, and replaces the database.
    ASSERT_EQ(cli::RunCli({"makedb", "--out", db, "--cds", cds}, out, err), 0) << err.str();
    EXPECT_EQ(BuildFolders(base + "db").size(), 1u);
    EXPECT_EQ(DatabaseRecords(db, info), records);
}

}  // namespace
