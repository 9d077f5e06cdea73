#pragma once

// The records of a gene database: one per gene and, when made from a genome, the rest of the
// genome. And what was left out on the way.

#include <cstdint>
#include <string>
#include <vector>

namespace pembrask::genedb {

// Bases start..end (1-based, inclusive) of sequence number `sequence` of a genome. On a
// circular sequence end may pass the sequence's length: the stretch runs across the origin.
struct Stretch {
    size_t sequence = 0;
    int64_t start = 0;
    int64_t end = 0;
};

enum class RecordKind : uint8_t {
    Gene,        // a gene of the annotation: a probe's own target
    Feature,     // another feature of the annotation (rRNA, repeat region, ...): never one
    Intergenic,  // a stretch of a genome sequence that no other record holds: never one
};

struct GeneRecord {
    size_t line = 0;       // where the gene is in its input file
    std::string locus;     // the title's first word
    std::string title;     // "LOCUS GENE product words"
    std::string sequence;  // the gene's sense strand, 5' to 3', upper case
    RecordKind kind = RecordKind::Gene;
    size_t file = 0;                 // which of the input files (0 for the first)
    std::vector<Stretch> stretches;  // where its bases lie; empty when no genome is known
};

// A feature or input line that gave no record, and why.
struct SkippedFeature {
    size_t line = 0;
    std::string name;  // the locus it would have had; empty for a line that is no feature
    std::string reason;
    size_t file = 0;
};

struct GeneSet {
    std::vector<GeneRecord> records;
    std::vector<SkippedFeature> skipped;
    // For each input file, which of its features gave the records, for the user.
    std::vector<std::string> sources;
    std::vector<std::string> notes;  // what the user should know about how they were read
    // Stretches of the rest of the genome left out for being too short to search.
    size_t shortStretches = 0;
};

// A name (LOCUS) that more than one record has.
struct RepeatedName {
    std::string name;
    std::vector<size_t> lines;
    std::vector<size_t> files;  // the input file of each line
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
