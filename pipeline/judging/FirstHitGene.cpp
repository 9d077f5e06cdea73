/*
 * Reads gene names out of hit titles and decides whether the hit judged as a probe's own target
 * carries the probe's gene. GeneNamesOfTitle takes the bracketed locus_tag and gene values when
 * either is present, else the id part of the first two words, and nothing when the first word
 * holds a ':'. Every name passes through GeneKey, so comparisons ignore ASCII case and treat
 * blanks as '_'. GeneIndex gathers those keys over a database's titles, and CompareOwnTarget
 * answers CannotTell unless that index names the probe's gene and an own-target title exists.
 */
#include "pipeline/judging/FirstHitGene.h"

namespace pembrask {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The value of "[name=value]" in an NCBI title; empty when it has none.
std::string_view BracketValue(std::string_view title, std::string_view name) {
    // Only the first occurrence counts, and an unclosed bracket gives empty; "[gene=dnaA]
    // [locus_tag=SA0001]" with name "gene" gives "dnaA".
    const std::string open = "[" + std::string(name) + "=";
    const size_t at = title.find(open);
    if (at == std::string_view::npos) return {};
    const size_t from = at + open.size();
    const size_t close = title.find(']', from);
    return close == std::string_view::npos ? std::string_view{} : title.substr(from, close - from);
}

// A word that is an id such as "lcl|SA0001" or "ref|NC_002745.2|" stands for its last part.
std::string_view IdPart(std::string_view word) {
    while (!word.empty() && word.back() == '|') word.remove_suffix(1);
    // Trailing bars are dropped first, so "ref|NC_002745.2|" gives "NC_002745.2" rather than
    // empty; a word with no '|' comes back whole.
    const size_t bar = word.rfind('|');
    return bar == std::string_view::npos ? word : word.substr(bar + 1);
}

// Advances `text` past the word, so repeated calls yield successive words; empty once no word is
// left.
std::string_view NextWord(std::string_view& text) {
    text = Trimmed(text);
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// Empty keys, from an absent bracket value or a missing second word, are not added, so no title
// ever yields "".
void AddName(std::vector<std::string>& names, std::string_view name) {
    std::string key = GeneKey(name);
    if (!key.empty()) names.push_back(std::move(key));
}

}  // namespace

const char* FirstHitGeneWord(FirstHitGene answer) {
    switch (answer) {
        case FirstHitGene::Yes:
            return "yes";
        case FirstHitGene::No:
            return "no";
        case FirstHitGene::CannotTell:
            break;
    }
    // Reached for CannotTell and for any value outside the three named ones.
    return "cannot tell";
}

bool FirstHitGeneOfWord(std::string_view word, FirstHitGene& answer) {
    for (FirstHitGene candidate : {FirstHitGene::Yes, FirstHitGene::No, FirstHitGene::CannotTell}) {
        if (word == FirstHitGeneWord(candidate)) {
            answer = candidate;
            return true;
        }
    }
    return false;
}

// "  Dna A " trims to "Dna A" and becomes "dna_a"; only A-Z are lowered, other bytes pass
// unchanged.
std::string GeneKey(std::string_view name) {
    name = Trimmed(name);
    std::string key;
    key.reserve(name.size());
    for (const char c : name) key += IsBlank(c) ? '_' : Lower(c);
    return key;
}

std::vector<std::string> GeneNamesOfTitle(std::string_view title) {
    title = Trimmed(title);
    if (!title.empty() && title.front() == '>') title.remove_prefix(1);
    std::vector<std::string> names;
    const std::string_view locus = BracketValue(title, "locus_tag");
    const std::string_view gene = BracketValue(title, "gene");
    // With either bracket present the leading words are ignored: a title holding only
    // "[gene=dnaA]" yields just "dnaa".
    if (!locus.empty() || !gene.empty()) {
        AddName(names, locus);
        AddName(names, gene);
        return names;
    }
    std::string_view rest = title;
    const std::string_view first = NextWord(rest);
    // "intergenic:1200340-1201512 ..." stops here with no names.
    if (first.find(':') != std::string_view::npos) return names;
    AddName(names, IdPart(first));
    // A prokka title "SA0001 hypothetical protein" yields "sa0001" and "hypothetical"; the second
    // name matches only a probe gene spelled so.
    AddName(names, IdPart(NextWord(rest)));
    return names;
}

std::string HitLabel(std::string_view title) {
    title = Trimmed(title);
    if (!title.empty() && title.front() == '>') title.remove_prefix(1);
    const std::string_view locus = Trimmed(BracketValue(title, "locus_tag"));
    const std::string_view gene = Trimmed(BracketValue(title, "gene"));
    // Different values give "dnaA (SA0001)"; equal ones fall through and are shown once.
    if (!gene.empty() && !locus.empty() && gene != locus) {
        return std::string(gene) + " (" + std::string(locus) + ")";
    }
    if (!gene.empty() || !locus.empty()) return std::string(gene.empty() ? locus : gene);
    std::string_view rest = title;
    const std::string_view first = NextWord(rest);
    // A ':' word is shown whole so its coordinates stay readable; any other first word is cut to
    // its id part.
    return std::string(first.find(':') != std::string_view::npos ? first : IdPart(first));
}

bool TitleNamesGene(std::string_view title, std::string_view probeGene) {
    const std::string key = GeneKey(probeGene);
    // An empty probe gene names nothing, whatever the title holds.
    if (key.empty()) return false;
    for (const std::string& name : GeneNamesOfTitle(title)) {
        if (name == key) return true;
    }
    return false;
}

GeneIndex::GeneIndex(const std::vector<std::string>& titles) {
    for (const std::string& title : titles) {
        for (std::string& name : GeneNamesOfTitle(title)) keys_.insert(std::move(name));
    }
}

bool GeneIndex::Names(std::string_view probeGene) const {
    // The probe gene is keyed the same way, so "DnaA" finds "dnaa"; an empty index answers false
    // for every gene.
    return !keys_.empty() && keys_.count(GeneKey(probeGene)) > 0;
}

FirstHitGene CompareOwnTarget(std::string_view ownTargetTitle, std::string_view probeGene,
                              const GeneIndex& genes) {
    // CannotTell takes precedence: the title is compared only when the database names the gene and
    // an own target was judged.
    if (!genes.Names(probeGene) || Trimmed(ownTargetTitle).empty()) return FirstHitGene::CannotTell;
    return TitleNamesGene(ownTargetTitle, probeGene) ? FirstHitGene::Yes : FirstHitGene::No;
}

}  // namespace pembrask
