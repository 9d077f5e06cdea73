#pragma once

// Whether a probe's first BLAST hit is the gene the probe table names for it.
//
// That can be told only where the database's titles name genes. Those of `pembrask-cli
// makedb` do: each record is titled "LOCUS GENE product words", so the second word of a hit's
// definition line is its gene, and makedb leaves a note beside the database saying so. Names
// are compared whole and without regard to case (ASCII letters); blanks in the probe's gene
// name count as '_', since makedb writes them so in its titles.

#include <cstdint>
#include <string>
#include <string_view>

namespace pembrask {

enum class FirstHitGene : uint8_t {
    CannotTell,  // the database's titles name no genes, the report has no hit, or no gene word
    Yes,
    No,
};

// "yes", "no", "cannot tell": the words of the results table.
const char* FirstHitGeneWord(FirstHitGene answer);
// The answer of one of those words; false for any other text.
bool FirstHitGeneOfWord(std::string_view word, FirstHitGene& answer);

// Whether the probe table's gene name and a title's gene word are the same gene.
bool SameGeneName(std::string_view probeGene, std::string_view titleGene);

// The gene word of a title "LOCUS GENE product words" (a definition line without ">"): its
// second word; empty when it has fewer than two words.
std::string GeneOfTitle(std::string_view title);

// The answer for a probe of probeGene whose report's first definition line is firstHitTitle
// (empty when the report has no hit).
FirstHitGene CompareFirstHit(std::string_view firstHitTitle, std::string_view probeGene,
                             bool titlesNameGenes);

// The note makedb leaves beside a database "db/NAME": "db/NAME.gene-titles".
std::string GeneTitlesNotePath(const std::string& database);
// Writes that note. False when it cannot be written (errno says why).
bool WriteGeneTitlesNote(const std::string& database);
// Whether the database at that path has the note, that is, whether its titles name genes.
bool DatabaseTitlesNameGenes(const std::string& database);

}  // namespace pembrask
