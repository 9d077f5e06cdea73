// The inputs of makedb besides GFF3: packed and plain files, NCBI's CDS FASTA, and genome
// sequences named differently from the annotation.

#include <gtest/gtest.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "genedb/CdsFasta.h"
#include "genedb/GffGenes.h"
#include "genedb/TextFile.h"

using namespace pembrask::genedb;

namespace {

const std::string kData = std::string(PEMBRASK_TEST_DATA) + "/genedb/";

TEST(TextFile, ReadsPackedAndPlainFilesAndReportsDamage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString() + "/";
    std::string text;
    // 5000 records of 12 bytes plus the digits of i come to 78890 bytes of text.
    for (int i = 0; i < 5000; ++i) text += ">r" + std::to_string(i) + "\nACGTTGCA\n";
    std::ofstream(base + "plain.fa", std::ios::binary) << text;
    gzFile packed = gzopen((base + "packed.fa.gz").c_str(), "wb");
    ASSERT_NE(packed, nullptr);
    // gzwrite returns the number of uncompressed bytes it took, so equality means the whole text
    // went in.
    ASSERT_EQ(gzwrite(packed, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    ASSERT_EQ(gzclose(packed), Z_OK);

    // Both files must give back the same text byte for byte, so ReadTextFile must unpack the .gz
    // file and pass the plain one through unchanged.
    for (const char* name : {"plain.fa", "packed.fa.gz"}) {
        std::string read;
        std::string error;
        EXPECT_TRUE(ReadTextFile(base + name, read, error)) << name << ": " << error;
        EXPECT_EQ(read, text) << name;
    }

    // A packed file cut short, a missing file, a folder.
    std::ifstream in(base + "packed.fa.gz", std::ios::binary);
    // Cutting the packed bytes in half keeps the gzip header but loses the end. That must come
    // back as a read error, not as shorter text.
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::ofstream(base + "cut.fa.gz", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // An empty name leaves base itself, which ends in '/' and names the temporary folder. Each
    // error is compared exactly, including the quoted path and the system's message.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"cut.fa.gz", "Cannot read file \"" + base + "cut.fa.gz\": unexpected end of file."},
        {"missing.fa", "Cannot open file \"" + base + "missing.fa\". No such file or directory."},
        {"", "Cannot open file \"" + base + "\". Is a directory."},
    };
    for (const auto& [name, message] : failures) {
        std::string read;
        std::string error;
        EXPECT_FALSE(ReadTextFile(base + name, read, error)) << name;
        EXPECT_EQ(error, message);
    }
}

TEST(CdsFasta, QualifiersOfNcbiTitles) {
    using Q = std::map<std::string, std::string>;
    // A value may hold brackets and is kept whole, as in the protein value. A qualifier left
    // unclosed at the end is dropped, and a bracket without '=' is no qualifier at all.
    const std::vector<std::pair<std::string, Q>> cases = {
        {"lcl|NC_1_cds_1 [gene=fabD] [locus_tag=L1] [protein=[acyl-carrier-protein] "
         "S-malonyltransferase] [location=complement(1..9)] [gbkey=CDS]",
         {{"gene", "fabD"},
          {"locus_tag", "L1"},
          {"protein", "[acyl-carrier-protein] S-malonyltransferase"},
          {"location", "complement(1..9)"},
          {"gbkey", "CDS"}}},
        {"lcl|NC_1_rrna_2 [locus_tag=L2] [product=16S ribosomal RNA]",
         {{"locus_tag", "L2"}, {"product", "16S ribosomal RNA"}}},
        {"lcl|NC_1_cds_3 [gene=a] [note=cut short", {{"gene", "a"}}},
        {"NC_1.1 Staphylococcus aureus [no qualifiers]", {}},
    };
    for (const auto& [title, qualifiers] : cases) {
        EXPECT_EQ(NcbiTitleQualifiers(title), qualifiers) << title;
    }
}

// NCBI cuts the same genes for cds_from_genomic.fna as makedb cuts from the genome with the
// GFF3: both ways must give the same records.
TEST(CdsFasta, RecordsEqualThoseCutFromTheGenomeWithTheAnnotation) {
    std::string cds;
    std::string gffText;
    std::string genomeText;
    std::string error;
    ASSERT_TRUE(ReadTextFile(kData + "cds_from_genomic.fna", cds, error)) << error;
    ASSERT_TRUE(ReadTextFile(kData + "ncbi.gff3", gffText, error)) << error;
    ASSERT_TRUE(ReadTextFile(kData + "N315_1-12500.fna", genomeText, error)) << error;
    // Both routes read the same 12500-base N315 excerpt, and records are paired by locus.
    const GeneSet fromCds = GenesFromCdsFasta(ParseFasta(cds).records);
    Genome genome(ParseFasta(genomeText).records);
    const GeneSet fromGff = GenesFromGff(ParseGff3(gffText), genome);

    std::vector<std::string> titles;
    for (const GeneRecord& record : fromCds.records) {
        titles.push_back(record.title);
        const auto same =
            std::find_if(fromGff.records.begin(), fromGff.records.end(),
                         [&](const GeneRecord& r) { return r.locus == record.locus; });
        // Every CDS record needs a GFF record of the same locus, with an equal title and sequence.
        ASSERT_NE(same, fromGff.records.end()) << record.locus;
        EXPECT_EQ(record.title, same->title);
        EXPECT_EQ(record.sequence, same->sequence) << record.locus;
    }
    // Titles follow the CDS file's order, which puts SA0008 before SAt001, unlike the GFF.
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "SA0001 dnaA chromosomal replication initiator protein DnaA",
                          "SA0003 SA0003 RNA-binding protein, S4 domain",
                          "SA0007 hutH histidine ammonia-lyase", "SA0008 SA0008 IS1181 transposase",
                          "SAt001 SAt001 tRNA-Ile"}));
    EXPECT_TRUE(fromCds.skipped.empty());
}

TEST(CdsFasta, RecordWithoutBasesIsSkippedAndTheIdStandsInForAMissingLocusTag) {
    // The first record has no base lines. The second has no locus_tag, so its ID, the title up to
    // the first blank, takes the locus place.
    const GeneSet genes =
        GenesFromCdsFasta(ParseFasta(">lcl|X_cds_1 [locus_tag=L1] [protein=empty]\n"
                                     ">lcl|X_cds_2 [gene=abc] [protein=a protein]\nacgt\nTTGA\n")
                              .records);
    ASSERT_EQ(genes.records.size(), 1u);
    EXPECT_EQ(genes.records[0].title, "lcl|X_cds_2 abc a protein");
    // Base lines are joined and lowercase is raised: acgt plus TTGA gives ACGTTTGA.
    EXPECT_EQ(genes.records[0].sequence, "ACGTTTGA");
    ASSERT_EQ(genes.skipped.size(), 1u);
    // Line counts the FASTA text from 1, so the first record's title line is 1.
    EXPECT_EQ(genes.skipped[0].line, 1u);
    EXPECT_EQ(genes.skipped[0].name, "L1");
    EXPECT_EQ(genes.skipped[0].reason, "no sequence");
}

// Genomes fetched from NCBI long ago are named "gi|...|ref|ACCESSION|", their annotation by
// the accession alone.
TEST(Genome, AnnotationNamesFindOlderNcbiSequenceNamesByTheirAccession) {
    Genome genome(ParseFasta(">gi|29165615|ref|NC_002745.2| chromosome\nACGTACGTAA\n"
                             ">gi|15925911|ref|NC_003140.1| plasmid\nTTTT\n"
                             ">NC_3 other\nGGGG\n")
                      .records);
    // A seqid must equal a whole name or one whole '|' field of an older name. "ref" is a field of
    // both gi names, so it finds neither, and the unversioned NC_002745 finds nothing.
    const std::vector<std::pair<std::string, std::string>> lookups = {
        {"NC_002745.2", "gi|29165615|ref|NC_002745.2|"},
        {"gi|15925911|ref|NC_003140.1|", "gi|15925911|ref|NC_003140.1|"},
        {"NC_3", "NC_3"},
        {"ref", ""},  // a field of two names finds neither
        {"NC_002745", ""},
    };
    for (const auto& [seqid, found] : lookups) {
        const Genome::Sequence* sequence = genome.Find(seqid);
        EXPECT_EQ(sequence ? sequence->id : "", found) << seqid;
    }

    const GeneSet genes =
        GenesFromGff(ParseGff3("NC_002745.2\tx\tCDS\t2\t5\t.\t-\t0\tID=c1;locus_tag=L1\n"), genome);
    ASSERT_EQ(genes.records.size(), 1u);
    // On ACGTACGTAA, bases 2..5 are CGTA. Reversed and complemented, they read TACG.
    EXPECT_EQ(genes.records[0].sequence, "TACG");  // 2..5 = CGTA, minus strand
    // A seqid found under a different name is reported once in notes.
    EXPECT_EQ(genes.notes,
              (std::vector<std::string>{"sequence NC_002745.2 of the annotation is "
                                        "gi|29165615|ref|NC_002745.2| in the genome"}));
}

}  // namespace
