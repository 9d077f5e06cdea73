#pragma once

// The rest of a genome besides its genes, as records of the gene database.
//
// A database of protein genes alone cannot show a probe's cross-hybridisation to an rRNA
// operon, a tRNA, an IS element or intergenic DNA: those bases are not in it, so a probe that
// binds them there looks specific. The rest of the genome puts every base of the genome into
// the database, named so that a hit on it is judged as an off-target and never taken for a
// probe's own gene (a title whose first word holds a ':' names no gene):
//
//   TYPE[:NAME]:PLACE   every feature of the annotation that is no gene record, no part of
//                       one (a gene's mRNA, exon, CDS), does not stand for a whole sequence
//                       (region, chromosome, source, contig, ...) and is no alignment of
//                       another sequence (cDNA_match, ...), read on its own strand:
//                       "rRNA:16S_rRNA:506164-507712", "repeat_region:CRISPR:5400-5520".
//                       NAME is its Name, gene, locus_tag, mobile_element_type or rpt_family
//                       (blanks and ':' written '_'); a feature without any is TYPE:PLACE.
//   intergenic:PLACE    every stretch of a genome sequence that no other record holds, on the
//                       sequence's plus strand: "intergenic:1200340-1201512".
//
// PLACE is START-END, 1-based and inclusive on the plus strand of the genome, preceded by the
// sequence (ShortSequenceName) when the genome has several: "intergenic:NC_003140.1:1-154".
// An END below START runs across the origin of a circular sequence.
//
// The bases a gene record holds are left out of every other record: a probe's own gene would
// otherwise be hit twice, once by a record that is never its own. A feature that a gene cuts
// into stretches gives one record per stretch, each named by its own place. Features may
// overlap one another. The stretch of a circular sequence (Is_circular=true) that runs from
// its end across the origin into its start is one record, so that a probe binding across the
// origin is found. A record of fewer than kShortestSearchable bases is left out (and counted):
// no search can start in it. Titles are "NAME NAME product words", the name twice as every
// record without a gene name has it, so that a hit summary that shows the second word shows
// where the hit lies.

#include <cstdint>
#include <vector>

#include "genedb/FeatureTree.h"
#include "genedb/GeneSet.h"
#include "genedb/Genome.h"

namespace pembrask::genedb {

// blastn's word size: a search starts from a match of this many bases.
constexpr int64_t kShortestSearchable = 11;

// Adds the records of the rest of the genome after the gene records in genes.records:
// isGene tells the features of the tree that were taken as genes (cut or skipped). A feature
// that cannot be cut is added to genes.skipped.
void AddRestOfGenome(const FeatureTree& tree, const std::vector<bool>& isGene, const Genome& genome,
                     FeatureCutter& cutter, GeneSet& genes);

}  // namespace pembrask::genedb
