// The rest of the genome: hand-made genomes whose every record is checked base by base, and on
// the real fixtures the promise behind it, that every base of the genome lies in some record
// unless it lies in a stretch too short for a search to start in.

#include <gtest/gtest.h>

#include <algorithm>

#include "genedb/GffGenes.h"
#include "genedb/RestOfGenome.h"
#include "genedb/TextFile.h"

using namespace pembrask::genedb;

namespace {

// Folder of the genedb fixtures; ReadData appends a file name to it.
const std::string kData = std::string(PEMBRASK_TEST_DATA) + "/genedb/";

// Reads one fixture by file name. A failed read fails the test but does not stop it: the function
// still returns text as ReadTextFile left it, so later checks go on and report their own
// mismatches.
std::string ReadData(const std::string& name) {
    std::string text;
    std::string error;
    EXPECT_TRUE(ReadTextFile(kData + name, text, error)) << error;
    return text;
}

// Builds genes plus the rest of the genome. Each GFF3 text is parsed as a file of its own, so IDs
// and line numbers stay per file. The genome is built from the FASTA, and GenesFromGff is called
// with GenomeRest::Added.
GeneSet WithRest(const std::string& fasta, const std::vector<std::string>& gffTexts) {
    std::vector<GffFile> files;
    for (const std::string& text : gffTexts) files.push_back(ParseGff3(text));
    // The pointers are taken only after files is filled, because a later push_back could move the
    // parsed files and leave earlier pointers dangling.
    std::vector<const GffFile*> pointers;
    for (const GffFile& file : files) pointers.push_back(&file);
    Genome genome(ParseFasta(fasta).records);
    return GenesFromGff(pointers, genome, GenomeRest::Added);
}

// Joins each title and sequence with " | ", so one vector comparison checks names, order and bases
// together.
std::vector<std::string> TitlesAndBases(const GeneSet& genes) {
    std::vector<std::string> records;
    for (const GeneRecord& r : genes.records) records.push_back(r.title + " | " + r.sequence);
    return records;
}

//                    1         11        21        31        41        51
const char* kChrA = "AAAAACCCCCGGGGGTTTTTACGTACGTACTTGACCATGGCATCATGATGGGCCTTAAGG";

// A GFF3 line written with blanks between its nine columns; blanks in the attributes stay.
std::string Line(const std::string& columns) {
    // Turns the first eight blanks into tabs, which separates nine columns. Later blanks, as in
    // "insertion sequence:IS1" or "Target=mrna1 1 60 +", stay inside the attributes.
    std::string line = columns;
    size_t at = 0;
    // Each find starts at the blank just replaced. That character is now a tab, so the search
    // moves on to the next blank.
    for (int column = 1; column < 9; ++column) {
        at = line.find(' ', at);
        line[at] = '\t';
    }
    return line + "\n";
}

// Each case fixes the records in their expected order and the count of stretches too short to
// keep. For example, with a gene at 11-50 on the 60-base chrA, the linear case leaves 1-10 and
// 51-60. Both are 10 bases, under 11, so there is no intergenic record and the count is 2. In the
// circular case those ends join into the 20-base record intergenic:51-10.
TEST(RestOfGenome, RecordsOfHandMadeGenomes) {
    const std::string chrA = std::string(">chrA\n") + kChrA + "\n";
    // The same region with Is_circular=true; the cases built on it expect records and places that
    // wrap past base 60 to base 1.
    const std::string region = Line("chrA x region 1 60 . + . ID=chrA:1..60");
    const std::string circle = Line("chrA x region 1 60 . + . ID=r;Is_circular=true");
    struct Case {
        const char* name;
        std::string fasta;
        std::vector<std::string> gff;
        std::vector<std::string> records;
        // How many uncovered stretches were dropped for being shorter than a search can start in.
        size_t shortStretches;
    };
    const std::vector<Case> cases = {
        {"genes overlap, a feature around them, features overlapping each other",
         chrA,
         {region + Line("chrA x gene 5 20 . + . ID=g1;locus_tag=LT1;gene=aaa") +
          Line("chrA x CDS 5 20 . + 0 ID=c1;Parent=g1;product=first") +
          Line("chrA x gene 15 25 . - . ID=g2;locus_tag=LT2") +
          Line("chrA x exon 15 25 . - . ID=e2;Parent=g2") +
          Line("chrA x repeat_region 18 45 . - . rpt_family=REP;note=a%20repeat") +
          Line("chrA x mobile_genetic_element 30 44 . + . "
               "mobile_element_type=insertion sequence:IS1") +
          Line("chrA x ncRNA 47 52 . + . ID=n1;product=tiny") +
          Line("chrA x cDNA_match 1 60 . + . ID=aln1;Target=mrna1 1 60 +")},
         {"LT1 aaa first | ACCCCCGGGGGTTTTT",  // 5..20
          "LT2 LT2 | TACGTAAAAAC",             // 15..25, minus
          // 18..45 less the genes' 18..25, minus strand
          "repeat_region:REP:26-45 repeat_region:REP:26-45 a repeat | TGATGCCATGGTCAAGTACG",
          "mobile_genetic_element:IS1:30-44 mobile_genetic_element:IS1:30-44 | CTTGACCATGGCATC",
          // 1..4 and the 6 bases of the ncRNA are too short; the ncRNA's bases join 46..60.
          "intergenic:46-60 intergenic:46-60 | TGATGGGCCTTAAGG"},
         2},
        {"a linear sequence: the ends apart, each too short",
         chrA,
         {region + Line("chrA x gene 11 50 . + . ID=g1;locus_tag=LT1")},
         {"LT1 LT1 | GGGGGTTTTTACGTACGTACTTGACCATGGCATCATGATG"},
         2},
        {"a circle: the ends joined across the origin",
         chrA,
         {circle + Line("chrA x gene 11 50 . + . ID=g1;locus_tag=LT1")},
         {"LT1 LT1 | GGGGGTTTTTACGTACGTACTTGACCATGGCATCATGATG",
          "intergenic:51-10 intergenic:51-10 | GGCCTTAAGGAAAAACCCCC"},
         0},
        {"a circle: a feature across the origin, on the minus strand",
         chrA,
         {circle + Line("chrA x gene 21 40 . + . ID=g1;locus_tag=LT1") +
          Line("chrA x rRNA 55 66 . - . ID=r1;Parent=r;Name=5S;product=5S ribosomal RNA")},
         {"LT1 LT1 | ACGTACGTACTTGACCATGG",
          "rRNA:5S:55-6 rRNA:5S:55-6 5S ribosomal RNA | GTTTTTCCTTAA",  // 55..60, 1..6
          "intergenic:7-20 intergenic:7-20 | CCCCGGGGGTTTTT",
          "intergenic:41-54 intergenic:41-54 | CATCATGATGGGCC"},
         0},
        {"a circle: a gene cuts a feature across the origin in two",
         chrA,
         {circle + Line("chrA x gene 1 3 . + . ID=g1;locus_tag=LT1") +
          Line("chrA x rRNA 40 80 . - . ID=r1;Name=23S")},
         {"LT1 LT1 | AAA", "rRNA:23S:40-60 rRNA:23S:40-60 | CCTTAAGGCCCATCATGATGC",
          "rRNA:23S:4-20 rRNA:23S:4-20 | AAAAACCCCCGGGGGTT",
          "intergenic:21-39 intergenic:21-39 | ACGTACGTACTTGACCATG"},
         0},
        {"two sequences: places name them, an unannotated one is intergenic whole",
         chrA + ">gi|123|ref|NC_9.1| plasmid\nACGTTGCAACGTTGCAACGTGGGGGAAAAATTTTTCCCCC\n>chrC\n" +
             "ACGTACGTACGT\n",
         {Line("chrA x gene 1 60 . + . ID=g1;locus_tag=LT1") +
          Line("NC_9.1 x repeat_region 3 15 . + . rpt_family=X")},
         {std::string("LT1 LT1 | ") + kChrA,
          "repeat_region:X:NC_9.1:3-15 repeat_region:X:NC_9.1:3-15 | GTTGCAACGTTGC",
          "intergenic:NC_9.1:16-40 intergenic:NC_9.1:16-40 | AACGTGGGGGAAAAATTTTTCCCCC",
          "intergenic:chrC:1-12 intergenic:chrC:1-12 | ACGTACGTACGT"},
         1},
        {"a gene wholly inside a feature splits it; a feature within genes gives nothing",
         chrA,
         {Line("chrA x gene 21 30 . + . ID=g1;locus_tag=LT1") +
          Line("chrA x mobile_genetic_element 1 60 . + . ID=m1") +
          Line("chrA x tRNA 22 28 . + . ID=t1;product=tRNA-Ala") +
          Line("chrA x repeat_region 35 50 . + . ID=rr1;Parent=m1")},
         {"LT1 LT1 | ACGTACGTAC",
          "mobile_genetic_element:1-20 mobile_genetic_element:1-20 | "
          "AAAAACCCCCGGGGGTTTTT",
          "mobile_genetic_element:31-60 mobile_genetic_element:31-60 | "
          "TTGACCATGGCATCATGATGGGCCTTAAGG"},
         0},
        {"IDs in Ensembl's form: a ':' in a gene's locus would make it the rest of the genome",
         chrA,
         {Line("chrA x gene 1 60 . + . ID=gene:b0001;Name=thrL")},
         {std::string("gene_b0001 thrL | ") + kChrA},
         0},
    };
    // Every case is built from a single FASTA and must skip no feature.
    for (const Case& c : cases) {
        const GeneSet genes = WithRest(c.fasta, c.gff);
        EXPECT_EQ(TitlesAndBases(genes), c.records) << c.name;
        EXPECT_EQ(genes.shortStretches, c.shortStretches) << c.name;
        // gtest streams the message only when the check fails. So front() is called only when
        // skipped holds at least one entry.
        EXPECT_TRUE(genes.skipped.empty()) << c.name << ": " << genes.skipped.front().reason;
    }
}

// prodigal's protein genes, barrnap's rRNA genes and another prodigal run on the plasmid, read
// together: each file on its own terms, their IDs apart.
TEST(RestOfGenome, SeveralAnnotationsReadTogether) {
    // Two sequences, each annotated by its own files. Prodigal gives the ID 1_1 in both files 0
    // and 2.
    const std::string fasta =
        std::string(">chrA\n") + kChrA + "\n>plasmid\nACGTTGCAACGTTGCAACGTGGGGGAAAAATTTTTCCCCC\n";
    // Each string is one file. The second one holds two barrnap lines, and its 5S line runs to 70
    // on the 60-base chrA.
    const GeneSet genes =
        WithRest(fasta, {Line("chrA Prodigal_v2.6.3 CDS 1 30 2.1 + 0 ID=1_1;partial=00"),
                         Line("chrA barrnap:0.9 rRNA 41 60 0 - . "
                              "Name=16S_rRNA;product=16S ribosomal RNA") +
                             Line("chrA barrnap:0.9 rRNA 61 70 0 - . Name=5S_rRNA"),
                         Line("plasmid Prodigal_v2.6.3 CDS 11 40 2.1 + 0 ID=1_1;partial=00")});
    // barrnap lines carry no ID. The expected rRNA title starts with its sequence and place,
    // chrA_41..60, and its name 16S_rRNA follows.
    EXPECT_EQ(TitlesAndBases(genes),
              (std::vector<std::string>{
                  "1_1 1_1 | AAAAACCCCCGGGGGTTTTTACGTACGTAC",
                  "chrA_41..60 16S_rRNA 16S ribosomal RNA | CCTTAAGGCCCATCATGATG",
                  "1_1 1_1 | GTTGCAACGTGGGGGAAAAATTTTTCCCCC",
              }));
    EXPECT_EQ(genes.shortStretches, 2u);  // chrA 31..40, plasmid 1..10
    // Each of the three files has only CDS and rRNA features. So each one's source reads the same.
    const std::string standIns = "its CDS, rRNA, tRNA and tmRNA features (it has no gene features)";
    EXPECT_EQ(genes.sources, (std::vector<std::string>{standIns, standIns, standIns}));
    ASSERT_EQ(genes.skipped.size(), 1u);
    EXPECT_EQ(genes.skipped[0].file, 1u);
    EXPECT_EQ(genes.skipped[0].line, 2u);
    EXPECT_EQ(genes.skipped[0].reason,
              "past the end of the sequence chrA (60 bases; the feature ends at 70)");
    // 1_1 comes up in files 0 and 2. Both records are kept, and the repeat is reported once with
    // both files.
    const std::vector<RepeatedName> repeated = FindRepeatedNames(genes.records);
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].files, (std::vector<size_t>{0, 2}));
}

// Reverses, then swaps A/T and C/G; any other character is kept as it is. For example, "ACGN"
// becomes "NCGT".
std::string ReverseComplementOf(std::string bases) {
    std::reverse(bases.begin(), bases.end());
    for (char& c : bases) c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'C' ? 'G' : c == 'G' ? 'C' : c;
    return bases;
}

// On real annotations: each record of the rest holds the genome's bases at the place its title
// names (intergenic ones on the plus strand), none of them holds a base of a gene, and every
// base outside all records lies in a run of fewer than 11.
TEST(RestOfGenome, EveryBaseIsInARecordExceptRunsTooShortToSearch) {
    const std::string n315 = ReadData("N315_1-12500.fna");
    const GffFile prokka = ParseGff3(ReadData("prokka.gff"));
    const std::string prokkaGenome = prokka.fasta;
    // An IS element around the pseudogene SA0008 (10900..12414), as NCBI annotates them.
    const std::string isElement =
        "NC_002745.2\tRefSeq\tmobile_genetic_element\t10850\t12450\t.\t+\t.\t"
        "ID=id-1;mobile_element_type=insertion sequence:IS1181\n";
    // Marks the N315 region circular by rewriting its 24-character ID attribute in place. If that
    // text is not found, find returns npos and replace throws std::out_of_range.
    std::string circularNcbi = ReadData("ncbi.gff3");
    circularNcbi.replace(circularNcbi.find("ID=NC_002745.2:1..12500;"), 24,
                         "ID=NC_002745.2:1..12500;Is_circular=true;");
    struct Case {
        const char* name;
        std::string fasta;
        std::vector<std::string> gff;
        std::vector<std::string> featureNames;
    };
    // featureNames lists the loci of Feature records in record order. The IS element, less the
    // SA0008 gene at 10900-12414 inside it, leaves two pieces.
    const std::vector<Case> cases = {
        {"NCBI",
         n315,
         {ReadData("ncbi.gff3") + isElement},
         {"mobile_genetic_element:IS1181:10850-10899",
          "mobile_genetic_element:IS1181:12415-12450"}},
        {"NCBI, circular", n315, {circularNcbi}, {}},
        {"prokka", prokkaGenome, {ReadData("prokka.gff")}, {"repeat_region:CRISPR:5400-5520"}},
        {"prodigal and an rRNA",
         n315,
         {ReadData("prodigal.gff"),
          "NC_002745.2\tbarrnap:0.9\trRNA\t100\t400\t0\t-\t.\tName=16S_rRNA\n"},
         {}},
    };
    for (const Case& c : cases) {
        Genome genome(ParseFasta(c.fasta).records);
        const GeneSet genes = WithRest(c.fasta, c.gff);
        // Indexing below uses genome[0] alone, so each case must hold exactly one sequence.
        ASSERT_EQ(genome.size(), 1u);
        const std::string& bases = genome[0].bases;
        const auto length = static_cast<int64_t>(bases.size());
        // Positions are 1-based, so each vector has one extra slot and slot 0 stays unused.
        std::vector<bool> inRecord(bases.size() + 1, false);
        std::vector<bool> inGene(bases.size() + 1, false);
        for (const GeneRecord& r : genes.records) {
            for (const Stretch& s : r.stretches) {
                for (int64_t p = s.start; p <= s.end; ++p) {
                    // On a circle a stretch can end past the length. On 60 bases, position 66 maps
                    // to base 6.
                    const int64_t at = p > length ? p - length : p;
                    (r.kind == RecordKind::Gene ? inGene : inRecord)[at] = true;
                }
            }
        }
        std::vector<std::string> featureNames;
        for (const GeneRecord& r : genes.records) {
            if (r.kind == RecordKind::Gene) continue;
            if (r.kind == RecordKind::Feature) featureNames.push_back(r.locus);
            // Every record of the rest must be one stretch, even when it wraps across the origin.
            ASSERT_EQ(r.stretches.size(), 1u) << r.title;
            const Stretch& s = r.stretches[0];
            // The expected plus-strand bases. For a wrapping stretch 55-66 on 60 bases, substr(54)
            // gives 55-60 and substr(0, 6) gives 1-6.
            std::string plus = bases.substr(s.start - 1, s.end - s.start + 1);
            if (s.end > length) plus = bases.substr(s.start - 1) + bases.substr(0, s.end - length);
            // The title's place uses the wrapped end, for example 55-6. The locus must hold it
            // after a ':'.
            const std::string place = std::to_string(s.start) + '-' +
                                      std::to_string(s.end > length ? s.end - length : s.end);
            EXPECT_NE(r.locus.find(':' + place), std::string::npos) << c.name << ": " << r.title;
            // Intergenic records are always on the plus strand. Feature records may be on either
            // strand, so either orientation passes.
            if (r.kind == RecordKind::Intergenic) {
                EXPECT_EQ(r.sequence, plus) << c.name << ": " << r.title;
            } else {
                EXPECT_TRUE(r.sequence == plus || r.sequence == ReverseComplementOf(plus))
                    << c.name << ": " << r.title;
            }
            // No base of the rest may also belong to a gene.
            for (int64_t p = s.start; p <= s.end; ++p) {
                EXPECT_FALSE(inGene[p > length ? p - length : p])
                    << c.name << ": " << r.title << " holds base " << p << " of a gene";
            }
        }
        EXPECT_EQ(featureNames, c.featureNames) << c.name;
        // Runs outside every record; on a circle the run across the origin is one.
        std::vector<int64_t> runs;
        int64_t run = 0;
        for (int64_t p = 1; p <= length; ++p) {
            const bool out = !inRecord[p] && !inGene[p];
            if (out) ++run;
            if ((!out || p == length) && run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
        // On a circle, when both base 1 and the last base are uncovered, the first and last runs
        // are one run across the origin. They are added together. The size check keeps a single
        // run that fills the whole sequence from being doubled.
        if (genome[0].circular && runs.size() > 1 && !inRecord[1] && !inGene[1] &&
            !inRecord[length] && !inGene[length]) {
            runs.front() += runs.back();
            runs.pop_back();
        }
        // Each uncovered run must be too short to search.
        for (const int64_t r : runs) EXPECT_LT(r, kShortestSearchable) << c.name;
        // The number of uncovered runs may not exceed the number of short stretches the gene set
        // reports as dropped.
        EXPECT_LE(runs.size(), genes.shortStretches) << c.name;
    }
}

}  // namespace
