#pragma once

// One record per gene from NCBI's cds_from_genomic.fna or rna_from_genomic.fna, whose titles
// carry the gene's qualifiers in brackets:
//   >lcl|NC_002745.2_cds_NP_373241.1_1 [gene=dnaA] [locus_tag=SA0001] [protein=...] ...
//   >lcl|NC_002745.2_rrna_1 [locus_tag=SA_RS00050] [product=16S ribosomal RNA] ...
// and whose sequences already read along the gene, joined where the gene is in parts.

#include <map>
#include <string>
#include <vector>

#include "genedb/Fasta.h"
#include "genedb/GeneSet.h"

namespace pembrask::genedb {

// The [name=value] qualifiers of such a title.
std::map<std::string, std::string> NcbiTitleQualifiers(const std::string& title);

// Titles "LOCUS GENE product": LOCUS the locus_tag, else the record's ID; GENE the gene, else
// LOCUS; the product the protein, else the product qualifier. A record without bases is
// skipped.
GeneSet GenesFromCdsFasta(const std::vector<FastaRecord>& records);

}  // namespace pembrask::genedb
