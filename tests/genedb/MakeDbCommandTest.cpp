// pembrask-cli makedb: what a wrong command line, an unusable file and a failing makeblastdb
// give. The real makeblastdb runs in MakeDbEndToEndTest.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/Cli.h"

using namespace pembrask;

namespace {

const std::string kData = std::string(PEMBRASK_TEST_DATA) + "/genedb/";
const std::string kGenome = kData + "N315_1-12500.fna";
const std::string kNcbi = kData + "ncbi.gff3";

class MakeDbCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test when no temporary folder could be made. out_ names the
        // database genes inside db, a folder the test never creates.
        ASSERT_TRUE(dir_.isValid());
        out_ = Path("db/genes");
    }

    std::string Path(const std::string& name) const {
        return dir_.path().toStdString() + "/" + name;
    }

    // args is taken by value, so prepending the subcommand leaves the caller's vector alone.
    // Clearing both streams makes each run's output stand alone across the looped cases.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "makedb");
        out_stream_.str("");
        err_stream_.str("");
        return cli::RunCli(args, out_stream_, err_stream_);
    }

    // An error is one line on stderr, and no database file (nor a leftover FASTA or folder of
    // makeblastdb's) is made.
    void ExpectOneLineError(const std::string& message, const std::string& context) {
        const std::string err = err_stream_.str();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << context << ": " << err;
        EXPECT_EQ(err, "pembrask-cli: " + message + "\n") << context;
        // Hidden and system entries are listed too, so even a dotfile counts as a leftover. A db
        // folder that does not exist lists as empty.
        const QStringList left =
            QDir(QString::fromStdString(Path("db")))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        EXPECT_TRUE(left.isEmpty()) << context << ": " << left.join(QLatin1Char(' ')).toStdString();
    }

    QTemporaryDir dir_;
    std::string out_;
    std::ostringstream out_stream_, err_stream_;
};

TEST_F(MakeDbCommandTest, WrongCommandLinesExitWithStatus2) {
    // Every usage error ends with this pointer to the help.
    const std::string see = " (see 'pembrask-cli makedb --help')";
    // The --out=VALUE form counts toward "given twice". An empty --gff= value counts as missing,
    // "--gf" is not taken as short for --gff, and a bare path is an unexpected argument.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "missing --out DB"},
        {{"--out", out_}, "give --gff FILE (with --genome) or --cds FILE"},
        {{"--gff", kNcbi, "--cds", kNcbi, "--out", out_}, "--gff and --cds exclude each other"},
        {{"--cds", kNcbi, "--genome", kGenome, "--out", out_},
         "--genome goes with --gff; a --cds file holds the sequences itself"},
        {{"--gff", kNcbi, "--out", Path("db/")},
         "--out names a folder; give the database as FOLDER/NAME"},
        {{"--gff", kNcbi, "--out", Path("db/my genes")},
         "--out: a BLAST database name cannot hold blanks ('my genes')"},
        {{"--gff", kNcbi, "--out", out_, "--out=" + out_}, "--out given twice"},
        {{"--gff", kNcbi, "--genes-only=yes", "--out", out_}, "unknown option '--genes-only=yes'"},
        {{"--gff", kNcbi, "--out"}, "--out needs a value"},
        {{"--gff=", "--out", out_}, "--gff needs a value"},
        {{"--gf", kNcbi, "--out", out_}, "unknown option '--gf'"},
        {{kNcbi, "--out", out_}, "unexpected argument '" + kNcbi + "'"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(Run(args), cli::kExitUsage) << message;
        ExpectOneLineError("makedb: " + message + see, message);
        EXPECT_EQ(out_stream_.str(), "") << message;
    }
}

TEST_F(MakeDbCommandTest, UnusableInputsExitWithStatus1) {
    const std::string missing = Path("missing.fna");
    const std::string otherSeq = Path("other.gff3");
    // A gene on chrX, which the N315 genome lacks, so its only feature is skipped.
    std::ofstream(otherSeq) << "##gff-version 3\n"
                               "chrX\tRefSeq\tgene\t1\t90\t.\t+\t.\tID=gene-L1;locus_tag=L1\n";
    // Genomes whose bases the annotation's positions would not find: a character makeblastdb
    // drops, a numbered sequence line, a second record of one name.
    const std::string chrGff = Path("chr.gff3");
    // A gene at 1..8 on chr, which every genome written below holds.
    std::ofstream(chrGff) << "chr\tx\tgene\t1\t8\t.\t+\t.\tID=g1;locus_tag=L1\n";
    const auto genome = [this](const std::string& name, const std::string& text) {
        std::ofstream(Path(name)) << text;
        return Path(name);
    };
    // stop.fna holds 8 bases, then A and C, so '*' is base 11. In gap.fna, '-' is base 5. In
    // dot.fna, N passes but '.' is base 10. In numbered.fna the leading blanks are not counted, so
    // '1' is base 1.
    const std::string stop = genome("stop.fna", ">chr one\nACGTACGT\nAC*GT\n");
    const std::string gap = genome("gap.fna", ">chr\nacgt-acgt\n");
    const std::string dot = genome("dot.fna", ">chr\nACGTACGTN.\n");
    const std::string numbered = genome("numbered.fna", ">chr\n        1 acgtacgtac\n");
    const std::string twice = genome("twice.fna", ">chr\nACGTACGT\n>other\nAC\n>chr copy\nAC\n");
    const std::string prokka = genome("prokka.gff",
                                      "chr\tx\tgene\t1\t8\t.\t+\t.\tID=g1\n"
                                      "##FASTA\n>chr\nACGT\nAC0GT\n");
    const std::string notBase =
        "; makeblastdb would drop it, and the bases after it would no "
        "longer sit where the annotation's positions say";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--genome", missing, "--gff", kNcbi, "--out", out_},
         "Cannot open file \"" + missing + "\". No such file or directory."},
        {{"--cds", missing, "--out", out_},
         "Cannot open file \"" + missing + "\". No such file or directory."},
        {{"--gff", kNcbi, "--out", out_},
         kNcbi + " has no ##FASTA section: give the genome with --genome FILE"},
        {{"--gff", kNcbi, "--gff", otherSeq, "--out", out_},
         kNcbi + " and the other annotations have no ##FASTA section: give the genome with "
                 "--genome FILE"},
        {{"--gff", kNcbi, "--gff", missing, "--genome", kGenome, "--out", out_},
         "Cannot open file \"" + missing + "\". No such file or directory."},
        {{"--genome", kNcbi, "--gff", kNcbi, "--out", out_},
         kNcbi + " is not FASTA: line 1 comes before any title line ('>')"},
        {{"--genome", kGenome, "--gff", kGenome, "--out", out_},
         "no gene in " + kGenome + ": it has no feature that makes a record"},
        {{"--genome", kGenome, "--gff", otherSeq, "--out", out_},
         "no gene in " + otherSeq + ": every feature was skipped"},
        {{"--genome", stop, "--gff", chrGff, "--out", out_},
         stop + ": '*' at base 11 of record chr (line 1) is no nucleotide code" + notBase},
        {{"--genome", gap, "--gff", chrGff, "--out", out_},
         gap + ": '-' at base 5 of record chr (line 1) is no nucleotide code" + notBase},
        {{"--genome", dot, "--gff", chrGff, "--out", out_},
         dot + ": '.' at base 10 of record chr (line 1) is no nucleotide code" + notBase},
        {{"--genome", numbered, "--gff", chrGff, "--out", out_},
         numbered + ": '1' at base 1 of record chr (line 1) is no nucleotide code" + notBase},
        {{"--gff", prokka, "--out", out_},
         "the ##FASTA section of " + prokka +
             ": '0' at base 7 of record chr (line 3) is no nucleotide code" + notBase},
        {{"--genome", twice, "--gff", chrGff, "--out", out_},
         twice + ": two records are named chr (lines 1 and 5); each sequence the annotation "
                 "names must be one record"},
        {{"--genome", kGenome, "--gff", kNcbi, "--out", out_, "--makeblastdb", "no-such-program"},
         "no-such-program is not on PATH: install BLAST+ (Debian package ncbi-blast+) or name "
         "the program with --makeblastdb PROGRAM"},
        // A makeblastdb that fails, and one that cannot be started.
        {{"--genome", kGenome, "--gff", kNcbi, "--out", out_, "--makeblastdb", "/bin/false"},
         "makeblastdb failed (exit status 1)"},
        {{"--genome", kGenome, "--gff", kNcbi, "--out", out_, "--makeblastdb", missing},
         "cannot start " + missing + ": No such file or directory"},
    };
    for (const auto& [args, message] : cases) {
        // Unusable inputs and failing programs exit with kExitFailure, apart from the usage errors
        // above.
        EXPECT_EQ(Run(args), cli::kExitFailure) << message;
        ExpectOneLineError(message, message);
    }
    // The features skipped are still listed.
    Run({"--genome", kGenome, "--gff", otherSeq, "--out", out_});
    EXPECT_NE(
        out_stream_.str().find("Skipped line 2 (L1): its sequence chrX is not in the genome\n"),
        std::string::npos)
        << out_stream_.str();
}

}  // namespace
