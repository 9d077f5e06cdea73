#pragma once

// FASTA text: genomes, NCBI's cds_from_genomic files, prokka's ##FASTA section, and the gene
// file handed to makeblastdb.

#include <string>
#include <vector>

namespace pembrask::genedb {

struct FastaRecord {
    size_t line = 0;       // line of the title in the file
    std::string title;     // the title line without '>'
    std::string id;        // its first word: the name a GFF seqid refers to
    std::string sequence;  // the sequence lines joined, blanks removed, case kept
};

struct FastaText {
    std::vector<FastaRecord> records;
    size_t strayLine = 0;  // a line of text before the first title (not FASTA); 0 when none
};

// Parses FASTA text whose first line is line firstLine of its file.
FastaText ParseFasta(const std::string& text, size_t firstLine = 1);

// Appends one record, its sequence in lines of 80 bases.
void AppendFastaRecord(std::string& out, const std::string& title, const std::string& sequence);

}  // namespace pembrask::genedb
