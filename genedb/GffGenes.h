#pragma once

// One record per gene of a GFF3 annotation, cut out of its genome.

#include "genedb/GeneSet.h"
#include "genedb/Genome.h"
#include "genedb/Gff3.h"

namespace pembrask::genedb {

// The records of the annotation's gene (and pseudogene) features; when it has none, as
// prodigal's and prokka's files, of its CDS, rRNA, tRNA and tmRNA features.
//
// Each record is titled "LOCUS GENE product": LOCUS is the locus_tag (of the feature, else of
// its first child that has one), else the ID; GENE the gene attribute (of the feature, else of
// a child), else the Name of a gene feature, else LOCUS; the product that of the feature, else
// of its nearest child or grandchild that has one (Parent links).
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
GeneSet GenesFromGff(const GffFile& gff, Genome& genome);

}  // namespace pembrask::genedb
