#pragma once

// One record per gene of a GFF3 annotation, cut out of its genome, and records for the rest of
// the genome.

#include <cstdint>
#include <vector>

#include "genedb/GeneSet.h"
#include "genedb/Genome.h"
#include "genedb/Gff3.h"

namespace pembrask::genedb {

enum class GenomeRest : uint8_t {
    LeftOut,  // the genes alone
    Added,    // the genes and the rest of the genome (RestOfGenome.h)
};

// The records of each file's gene (and pseudogene) features; of a file that has none, as
// prodigal's, prokka's and barrnap's, of its CDS, rRNA, tRNA and tmRNA features. Several files
// are read together, each on its own terms, so that RNA genes called by another tool join the
// protein genes. With GenomeRest::Added the rest of the genome follows the genes.
//
// Each gene is titled "LOCUS GENE product": LOCUS is the locus_tag (of the feature, else of
// its first child that has one), else the ID, else where it lies ("NC_002745.2_506164..507712",
// the sequence named as ShortSequenceName names it), with '_' for each ':' (Ensembl's IDs read
// "gene:b0001"), since a first word with a ':' marks the rest of the genome; GENE is the gene
// attribute (of the feature, else of a child), else the feature's Name (barrnap's "16S_rRNA"),
// else LOCUS; the product that of the feature, else of its nearest child or grandchild that
// has one (Parent links).
//
// Its sequence is the feature's stretch on its strand. A feature in several parts gives the
// parts joined in transcript order (5' to 3' along the strand, each part on its own strand;
// file order when the parts lie on both strands): the feature's own lines when several share
// its ID; else its exon children when there are several, else its CDS children in several
// lines, as NCBI writes a spliced or frameshifted gene; else the same of its first transcript
// child (mRNA, tRNA, ...). That is the sequence of NCBI's cds_from_genomic and
// rna_from_genomic files for such a gene.
//
// The genome is marked circular for the sequences whose features carry Is_circular=true.
GeneSet GenesFromGff(const std::vector<const GffFile*>& files, Genome& genome, GenomeRest rest);

// The genes of one file, without the rest of the genome.
GeneSet GenesFromGff(const GffFile& gff, Genome& genome);

}  // namespace pembrask::genedb
