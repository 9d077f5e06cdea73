#pragma once

// The records of a gene database, one per gene, and what was left out on the way.

#include <string>
#include <vector>

namespace pembrask::genedb {

struct GeneRecord {
    size_t line = 0;       // where the gene is in its input file
    std::string locus;     // the title's first word
    std::string title;     // "LOCUS GENE product words"
    std::string sequence;  // the gene's sense strand, 5' to 3', upper case
};

// A feature or input line that gave no record, and why.
struct SkippedFeature {
    size_t line = 0;
    std::string name;  // the locus it would have had; empty for a line that is no feature
    std::string reason;
};

struct GeneSet {
    std::vector<GeneRecord> records;
    std::vector<SkippedFeature> skipped;
    std::string source;              // which features gave the records, for the user
    std::vector<std::string> notes;  // what the user should know about how they were read
};

// A name (LOCUS) that more than one record has.
struct RepeatedName {
    std::string name;
    std::vector<size_t> lines;
};

// The title a run's scanner reads: "LOCUS GENE product words", one line. The hit summary
// shows the second word, so a locus or gene name with blanks gets '_' for them; control
// characters become blanks. An empty gene is the locus; an empty product is left out.
std::string MakeTitle(const std::string& locus, const std::string& gene,
                      const std::string& product);

// The reverse complement, IUPAC ambiguity codes included; other characters stay.
std::string ReverseComplement(const std::string& sequence);

// The names more than one record has, in the order they first occur.
std::vector<RepeatedName> FindRepeatedNames(const std::vector<GeneRecord>& records);

}  // namespace pembrask::genedb
