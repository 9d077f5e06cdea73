#include "pipeline/judging/FirstHitGene.h"

#include "base/FileBytes.h"

namespace pembrask {

namespace {

constexpr std::string_view kNote =
    "Pembrask gene titles: every record is titled \"LOCUS GENE product words\"\n";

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

bool SameGeneName(std::string_view probeGene, std::string_view titleGene) {
    probeGene = Trimmed(probeGene);
    if (probeGene.empty() || probeGene.size() != titleGene.size()) return false;
    for (size_t i = 0; i < probeGene.size(); ++i) {
        const char mine = IsBlank(probeGene[i]) ? '_' : Lower(probeGene[i]);
        if (mine != Lower(titleGene[i])) return false;
    }
    return true;
}

std::string GeneOfTitle(std::string_view title) {
    title = Trimmed(title);
    const size_t firstEnd = title.find_first_of(" \t");
    if (firstEnd == std::string_view::npos) return "";
    std::string_view rest = Trimmed(title.substr(firstEnd));
    return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

FirstHitGene CompareFirstHit(std::string_view firstHitTitle, std::string_view probeGene,
                             bool titlesNameGenes) {
    if (!titlesNameGenes || Trimmed(probeGene).empty()) return FirstHitGene::CannotTell;
    const std::string gene = GeneOfTitle(firstHitTitle);
    if (gene.empty()) return FirstHitGene::CannotTell;
    return SameGeneName(probeGene, gene) ? FirstHitGene::Yes : FirstHitGene::No;
}

std::string GeneTitlesNotePath(const std::string& database) {
    return database + ".gene-titles";
}

bool WriteGeneTitlesNote(const std::string& database) {
    return WriteFileBytes(GeneTitlesNotePath(database), std::string(kNote));
}

bool DatabaseTitlesNameGenes(const std::string& database) {
    std::string text;
    return ReadFileBytes(GeneTitlesNotePath(database), text) && text.rfind(kNote, 0) == 0;
}

}  // namespace pembrask
