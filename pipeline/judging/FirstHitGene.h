#pragma once

// Whether the hit a probe is judged on as its own target is the gene the probe table names
// for it.
//
// A hit is known by its title (the definition line without ">"). The titles users meet name a
// gene in one of these forms, and a title gives the names it may be known by:
//   NCBI's CDS and RNA FASTA    "lcl|NC_002745.2_cds_... [gene=dnaA] [locus_tag=SA0001] ..."
//                               the locus_tag and the gene
//   makedb, and the like        "LOCUS GENE product words": the first two words
//   prokka's .ffn               "LOCUS product words": the first two words, of which the
//                               second is a product word that no probe table names a gene
// A word with '|' in it ("lcl|SA0001") stands for its last part. A title whose first word holds
// a ':' is a stretch of the genome that is no gene ("intergenic:1200340-1201512",
// "repeat_region:IS605:16210-17710", as makedb names them): it names nothing, so a hit on it
// never counts as a probe's own gene.
//
// Which genes a database names at all is told by all of its titles (GeneIndex). A probe whose
// gene no title names cannot be checked: a whole genome names no gene, and a table may name a
// gene the database lacks. Names are compared whole and without regard to ASCII case; a blank
// counts as '_', since makedb writes blanks so in its titles.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pembrask {

enum class FirstHitGene : uint8_t {
    CannotTell,  // no title names the probe's gene, or no alignment was judged
    Yes,
    No,
};

// "yes", "no", "cannot tell": the words of the results table.
const char* FirstHitGeneWord(FirstHitGene answer);
// The answer of one of those words; false for any other text.
bool FirstHitGeneOfWord(std::string_view word, FirstHitGene& answer);

// A gene name as names are compared: trimmed, ASCII letters in lower case, blanks as '_'.
std::string GeneKey(std::string_view name);

// The names a title gives its gene, as keys (GeneKey); none for a stretch that is no gene.
std::vector<std::string> GeneNamesOfTitle(std::string_view title);

// How a hit is named to the user: the gene of an NCBI title with its locus ("dnaA (SA0001)"),
// else the title's first word ("1_670", "intergenic:1200340-1201512").
std::string HitLabel(std::string_view title);

// Whether the title names the probe's gene.
bool TitleNamesGene(std::string_view title, std::string_view probeGene);

// The genes that the titles of a database name.
class GeneIndex {
public:
    GeneIndex() = default;  // names no gene: a whole genome, or nothing known
    explicit GeneIndex(const std::vector<std::string>& titles);

    // Whether some title names this gene.
    bool Names(std::string_view probeGene) const;
    bool Empty() const { return keys_.empty(); }

private:
    std::unordered_set<std::string> keys_;
};

// The answer for a probe of probeGene whose own target was judged on the hit titled
// ownTargetTitle (empty when no alignment was judged).
FirstHitGene CompareOwnTarget(std::string_view ownTargetTitle, std::string_view probeGene,
                              const GeneIndex& genes);

}  // namespace pembrask
