// Gene records from GFF3: a tiny hand-made genome whose records are checked base by base, and
// the files of NCBI, prokka and prodigal.

#include <gtest/gtest.h>

#include <algorithm>

#include "genedb/GffGenes.h"
#include "genedb/TextFile.h"

using namespace pembrask::genedb;

namespace {

const std::string kData = std::string(PEMBRASK_TEST_DATA) + "/genedb/";

struct Expected {
    std::string title;
    std::string sequence;
};

// Reduces records to title and sequence, so that whole vectors compare with EXPECT_EQ. The
// operator== and operator<< below let gtest compare them and print them.
std::vector<Expected> Records(const GeneSet& genes) {
    std::vector<Expected> records;
    for (const GeneRecord& r : genes.records) records.push_back({r.title, r.sequence});
    return records;
}

bool operator==(const Expected& a, const Expected& b) {
    return a.title == b.title && a.sequence == b.sequence;
}

std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << "{\"" << e.title << "\", \"" << e.sequence << "\"}";
}

std::string ReadData(const std::string& name) {
    std::string text;
    std::string error;
    // EXPECT rather than ASSERT: a fixture that cannot be read fails the test, which then goes on
    // with empty text.
    EXPECT_TRUE(ReadTextFile(kData + name, text, error)) << error;
    return text;
}

// The genes of a fixture, its genome from a FASTA fixture or, when none is named, from its
// ##FASTA section.
GeneSet GenesOf(const std::string& gffName, const std::string& genomeName) {
    const GffFile gff = ParseGff3(ReadData(gffName));
    // The ##FASTA text is parsed together with the line it starts on in the GFF.
    Genome genome(genomeName.empty() ? ParseFasta(gff.fasta, gff.fastaLine).records
                                     : ParseFasta(ReadData(genomeName)).records);
    return GenesFromGff(gff, genome);
}

//                        1         11        21        31
const char* kHandGenome =
    ">chr1 circular, 40 bases\n"
    "ATGCCCAAATGGTACCTTAG\n"
    "CATGCATGCATTGGAACCTT\n"
    ">chr2 linear, 12 bases\n"
    "acgttgcaacgt\n";

// NCBI's layout, cut down; the line numbers matter for the skipped features below.
const char* kHandGff =
    "##gff-version 3\n"
    "chr1\tRefSeq\tregion\t1\t40\t.\t+\t.\tID=chr1:1..40;Is_circular=true\n"
    "chr1\tRefSeq\tgene\t1\t9\t.\t+\t.\tID=g1;Name=genA;gene=genA;locus_tag=LT1\n"
    "chr1\tRefSeq\tCDS\t1\t9\t.\t+\t0\tID=c1;Parent=g1;locus_tag=LT1;product=first%2C plus strand\n"
    "chr1\tRefSeq\tgene\t11\t20\t.\t-\t.\tID=g2;Name=LT2;locus_tag=LT2\n"
    "chr1\tRefSeq\tCDS\t11\t20\t.\t-\t0\tID=c2;Parent=g2;product=minus strand\n"
    "chr1\tRefSeq\tgene\t21\t34\t.\t+\t.\tID=g3;gene=splA;locus_tag=LT3\n"
    "chr1\tRefSeq\tCDS\t31\t34\t.\t+\t0\tID=c3;Parent=g3;product=frameshifted\n"
    "chr1\tRefSeq\tCDS\t21\t24\t.\t+\t0\tID=c3;Parent=g3;product=frameshifted\n"
    "chr1\tRefSeq\tgene\t38\t40\t.\t-\t.\tID=g4;locus_tag=LT4\n"
    "chr1\tRefSeq\tgene\t1\t3\t.\t-\t.\tID=g4;locus_tag=LT4\n"
    "chr1\tRefSeq\tgene\t2\t19\t.\t-\t.\tID=g5;locus_tag=LT5\n"
    "chr1\tRefSeq\tmRNA\t2\t19\t.\t-\t.\tID=m5;Parent=g5;product=spliced\n"
    "chr1\tRefSeq\texon\t2\t5\t.\t-\t.\tID=e5a;Parent=m5\n"
    "chr1\tRefSeq\texon\t15\t19\t.\t-\t.\tID=e5b;Parent=m5\n"
    "chr1\tRefSeq\tgene\t37\t44\t.\t+\t.\tID=g6;locus_tag=LT6;product=across the origin\n"
    "chr2\tRefSeq\tgene\t5\t14\t.\t+\t.\tID=g7;locus_tag=LT7\n"
    "chr3\tRefSeq\tgene\t1\t5\t.\t+\t.\tID=g8;locus_tag=LT8\n"
    "chr2\tRefSeq\tgene\t8\t5\t.\t+\t.\tID=g9;locus_tag=LT9\n"
    "chr2\tRefSeq\tgene\t1\t4\t.\t+\t.\n"
    "chr2\tRefSeq\tgene\tx\t9\t.\t+\t.\tID=g10\n"
    "chr2\tRefSeq\tgene\t1\t4\t.\t+\t.\tID=g11;gene=dupA;locus_tag=LT1\n"
    "chr2\tRefSeq\tgene\t1\t3\t.\t+\t.\tID=gene-x;Name=abcD\n"
    "chr2\tRefSeq\tgene\t2\t4\t.\t+\t.\tID=gene-y\n"
    "chr2\tRefSeq\tgene\t3\t5\t.\t+\t.\t.\n"
    "chr2\tRefSeq\tgene\t4\t6\t.\t+\t.\tID=g12;Name=other;gene=xyzA;locus_tag=LT10\n"
    "chr2\tRefSeq\tCDS\t4\t6\t.\t+\t0\tParent=g12;product=two%0Alines%09here\n";

GeneSet HandGenes() {
    Genome genome(ParseFasta(kHandGenome).records);
    // Each call parses afresh, so tests do not share a Genome.
    return GenesFromGff(ParseGff3(kHandGff), genome);
}

TEST(GffGenes, EachGeneReadsAlongItsStrandWithItsPartsJoined) {
    // LT2 11..20 reads GGTACCTTAG and is reversed and complemented to CTAAGGTACC. LT3's CDS lines
    // come out of order but are joined by position: CATG then TTGG. LT5 takes its exons, not the
    // gene's span 2..19. Being on the minus strand, it reads 15..19 first: TAAGG then GGCA. LT6
    // ends at 44 on a 40-base circle, so 41..44 wrap round to 1..4.
    const std::vector<Expected> expected = {
        {"LT1 genA first, plus strand", "ATGCCCAAA"},  // 1..9
        {"LT2 LT2 minus strand", "CTAAGGTACC"},        // reverse complement of 11..20
        {"LT3 splA frameshifted", "CATGTTGG"},         // CDS in two lines: 21..24, 31..34
        {"LT4 LT4", "AAGCAT"},                         // gene lines 38..40 then 1..3, minus
        {"LT5 LT5 spliced", "TAAGGGGCA"},              // mRNA exons 15..19 then 2..5, minus
        {"LT6 LT6 across the origin", "CCTTATGC"},     // 37..40 and 1..4 of the circle
        {"LT1 dupA", "ACGT"},
        {"gene-x abcD", "ACG"},  // no locus_tag: the ID; a gene's Name is its name
        {"gene-y gene-y", "CGT"},
        {"chr2_3..5 chr2_3..5", "GTT"},  // no ID either: where it lies
        {"LT10 xyzA two lines here", "TTG"},
    };
    // Titles are locus, name and product. A gene= value wins over Name (xyzA, not other), and with
    // no name the locus is repeated. Percent codes decode, with %0A and %09 becoming blanks.
    const GeneSet genes = HandGenes();
    EXPECT_EQ(Records(genes), expected);
    // sources names the kind of feature the records were made from.
    EXPECT_EQ(genes.sources, std::vector<std::string>{"its gene features"});
}

TEST(GffGenes, FeaturesThatGiveNoRecordAreReportedWithTheirReasons) {
    const GeneSet genes = HandGenes();
    std::vector<std::string> skipped;
    for (const SkippedFeature& s : genes.skipped) {
        skipped.push_back(std::to_string(s.line) + " " + s.name + ": " + s.reason);
    }
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "17 LT7: past the end of the sequence chr2 (12 bases; the feature "
                           "ends at 14)",
                           "18 LT8: its sequence chr3 is not in the genome",
                           "19 LT9: zero length (end 5 before start 8)",
                           "20 : 8 tab-separated columns, where a feature line has 9",
                           "21 : start 'x' or end '9' is not a position (a whole number from 1)",
                       }));
    const std::vector<RepeatedName> repeated = FindRepeatedNames(genes.records);
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].name, "LT1");
    EXPECT_EQ(repeated[0].lines, (std::vector<size_t>{3, 22}));
}

// A line that cannot be read along a strand, or whose locus_tag is blank, gives no record
// and is reported by its line; a feature's line repeated word for word counts once.
TEST(GffGenes, LinesWithoutAStrandOrALocusAreReportedByLine) {
    struct Case {
        const char* name;
        std::string lines;  // after the header line
        std::vector<Expected> records;
        std::vector<std::string> skipped;
    };
    const std::string gene = "chr2\tRefSeq\tgene\t1\t4\t.\t";
    // acgt is its own reverse complement, so the minus-strand gene still reads ACGT. In the last
    // case, parts 1..2 and 5..6 join by position to AC plus TG, ACTG, and the repeated 5..6 line
    // adds nothing.
    const std::vector<Case> cases = {
        {"strand x",
         gene + "x\t.\tID=g1;locus_tag=LT1\n",
         {},
         {"2 : strand 'x' is not '+', '-' or '.'"}},
        {"strand unknown",
         gene + "?\t.\tID=g1;locus_tag=LT1\n",
         {},
         {"2 : strand '?' is not '+', '-' or '.'"}},
        {"no strand",
         gene + "\t.\tID=g1;locus_tag=LT1\n",
         {},
         {"2 : strand '' is not '+', '-' or '.'"}},
        {"a locus_tag of blanks",
         gene + "+\t.\tID=g1;locus_tag=%20%20\n",
         {},
         {"2 : its locus_tag is blank"}},
        {"an empty locus_tag after a good gene",
         gene + "-\t.\tID=g1;locus_tag=LT1\n" + gene + "+\t.\tID=g2;locus_tag=\n",
         {{"LT1 LT1", "ACGT"}},
         {"3 : its locus_tag is blank"}},
        {"not stranded reads as plus",
         gene + ".\t.\tID=g1;locus_tag=LT1\n",
         {{"LT1 LT1", "ACGT"}},
         {}},
        {"one ID over lines, one of them twice",
         "chr2\tRefSeq\tgene\t5\t6\t.\t+\t.\tID=g1;locus_tag=LT1\n"
         "chr2\tRefSeq\tgene\t1\t2\t.\t+\t.\tID=g1;locus_tag=LT1\n"
         "chr2\tRefSeq\tgene\t5\t6\t.\t+\t.\tID=g1;locus_tag=LT1\n",
         {{"LT1 LT1", "ACTG"}},
         {}},
    };
    for (const Case& c : cases) {
        Genome genome(ParseFasta(kHandGenome).records);
        const GeneSet genes = GenesFromGff(ParseGff3("##gff-version 3\n" + c.lines), genome);
        std::vector<std::string> skipped;
        for (const SkippedFeature& s : genes.skipped) {
            skipped.push_back(std::to_string(s.line) + " " + s.name + ": " + s.reason);
        }
        EXPECT_EQ(Records(genes), c.records) << c.name;
        EXPECT_EQ(skipped, c.skipped) << c.name;
    }
}

TEST(GffGenes, ACircleIsOnlyWhatTheAnnotationSaysIsOne) {
    // Without Is_circular the feature across the origin runs past the end.
    std::string gff = kHandGff;
    // 17 is the length of ";Is_circular=true". Removing it leaves chr1 linear.
    gff.replace(gff.find(";Is_circular=true"), 17, "");
    Genome genome(ParseFasta(kHandGenome).records);
    const GeneSet genes = GenesFromGff(ParseGff3(gff), genome);
    ASSERT_FALSE(genes.skipped.empty());
    // LT6 comes first among the skips because its line, 16, precedes LT7's.
    EXPECT_EQ(genes.skipped[0].name, "LT6");
    EXPECT_EQ(genes.skipped[0].reason,
              "past the end of the sequence chr1 (40 bases; the feature ends at 44)");
}

TEST(GffGenes, TitlesOfNcbiProkkaAndProdigalFiles) {
    struct Case {
        const char* gff;
        const char* genome;
        std::vector<std::string> titles;
        std::string source;
    };
    // The prokka and prodigal files have no gene features, so their records come from these kinds
    // instead.
    const std::string standIns = "its CDS, rRNA, tRNA and tmRNA features (it has no gene features)";
    // The prokka case names no genome, so its bases come from its ##FASTA section. The NCBI titles
    // keep GFF order, with SAt001 before SA0008.
    const std::vector<Case> cases = {
        {"ncbi.gff3",
         "N315_1-12500.fna",
         {"SA0001 dnaA chromosomal replication initiator protein DnaA",
          "SA0002 dnaN DNA polymerase III subunit beta",
          "SA0003 SA0003 RNA-binding protein, S4 domain",
          "SA0004 recF DNA replication/repair protein RecF",
          "SA0005 gyrB DNA topoisomerase (ATP-hydrolyzing) subunit B",
          "SA0006 gyrA DNA gyrase subunit A", "SA0007 hutH histidine ammonia-lyase",
          "SAt001 SAt001 tRNA-Ile", "SA0008 SA0008 IS1181 transposase"},
         "its gene features"},
        {"prokka.gff",
         "",
         {"HLNOJAPE_00001 dnaA Chromosomal replication initiator protein DnaA",
          "HLNOJAPE_00002 dnaN Beta sliding clamp",
          "HLNOJAPE_00003 HLNOJAPE_00003 hypothetical protein",
          "HLNOJAPE_00004 recF DNA replication and repair protein RecF",
          "HLNOJAPE_00005 HLNOJAPE_00005 tRNA-Leu(caa)",
          "HLNOJAPE_00006 HLNOJAPE_00006 5S ribosomal RNA"},
         standIns},
        {"prodigal.gff",
         "N315_1-12500.fna",
         {"1_1 1_1", "1_2 1_2", "1_3 1_3", "1_4 1_4", "1_5 1_5", "1_6 1_6", "1_7 1_7", "1_8 1_8"},
         standIns},
    };
    for (const Case& c : cases) {
        const GeneSet genes = GenesOf(c.gff, c.genome);
        std::vector<std::string> titles;
        for (const GeneRecord& r : genes.records) titles.push_back(r.title);
        EXPECT_EQ(titles, c.titles) << c.gff;
        EXPECT_EQ(genes.sources, std::vector<std::string>{c.source}) << c.gff;
    }

    std::vector<std::string> skipped;
    // The genome holds only bases 1..12500, so SA0009, which ends at 12620, runs off its end. The
    // plasmid NC_003140.1 is not in it at all.
    for (const SkippedFeature& s : GenesOf("ncbi.gff3", "N315_1-12500.fna").skipped) {
        skipped.push_back(std::to_string(s.line) + " " + s.name + ": " + s.reason);
    }
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "28 SA0009: past the end of the sequence NC_002745.2 (12500 bases; "
                           "the feature ends at 12620)",
                           "32 SAP001: its sequence NC_003140.1 is not in the genome"}));
}

// prodigal's calls on real N315 bases are whole open reading frames, so every record read
// on the right strand starts with a start codon and has its only stop codon at its end.
TEST(GffGenes, ProdigalCallsReadAsOpenReadingFramesOnBothStrands) {
    const GeneSet genes = GenesOf("prodigal.gff", "N315_1-12500.fna");
    ASSERT_EQ(genes.records.size(), 8u);
    const std::vector<std::string> starts = {"ATG", "GTG", "TTG"};
    const std::vector<std::string> stops = {"TAA", "TAG", "TGA"};
    for (const GeneRecord& r : genes.records) {
        const std::string& s = r.sequence;
        // A whole reading frame is a whole number of codons.
        ASSERT_EQ(s.size() % 3, 0u) << r.title;
        EXPECT_NE(std::find(starts.begin(), starts.end(), s.substr(0, 3)), starts.end()) << r.title;
        for (size_t i = 0; i + 3 <= s.size(); i += 3) {
            const bool stop = std::find(stops.begin(), stops.end(), s.substr(i, 3)) != stops.end();
            // Stop must be true exactly at the last codon. An earlier stop would mean a wrong
            // strand or a bad join, and a missing final stop would mean a cut-short read.
            EXPECT_EQ(stop, i + 3 == s.size()) << r.title << " codon at " << i;
        }
    }
}

}  // namespace
