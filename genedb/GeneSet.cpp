/*
 * Builds record titles from locus, gene and product text, reverse-complements bases, and groups
 * records that share a locus. MakeTitle relies on the two local cleaners: Word turns the first two
 * title words into single tokens, and Words keeps the product readable on one line.
 */
#include "genedb/GeneSet.h"

#include <algorithm>
#include <unordered_map>

namespace pembrask::genedb {

namespace {

// Covers bytes below 0x20 plus DEL; the cast keeps bytes above 0x7f, which are negative where char
// is signed, out of the test.
bool IsControl(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// One word: blanks and control characters inside become '_'.
std::string Word(const std::string& text) {
    std::string word;
    for (const char c : text) {
        if (c == ' ' || IsControl(c)) {
            // Leading blanks add nothing, and a run of blanks adds one '_'. None is added right
            // after an '_' from the text itself, so "a_ b" stays "a_b".
            if (!word.empty() && word.back() != '_') word += '_';
        } else {
            word += c;
        }
    }
    while (!word.empty() && word.back() == '_') word.pop_back();
    return word;
}

// Words on one line: control characters (line breaks, tabs) become blanks, runs of blanks one.
std::string Words(const std::string& text) {
    std::string words;
    for (const char c : text) {
        const char d = IsControl(c) ? ' ' : c;
        if (d == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += d;
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

}  // namespace

std::string MakeTitle(const std::string& locus, const std::string& gene,
                      const std::string& product) {
    const std::string first = Word(locus);
    const std::string second = Word(gene);
    const std::string rest = Words(product);
    // Example: locus "abc 1", no gene and product "DNA\tpolymerase  I" give "abc_1 abc_1 DNA
    // polymerase I".
    std::string title = first + ' ' + (second.empty() ? first : second);
    if (!rest.empty()) title += ' ' + rest;
    return title;
}

std::string ReverseComplement(const std::string& sequence) {
    // Built once; every byte maps to itself unless it is one of the listed codes.
    static const auto kComplement = [] {
        std::string table(256, '\0');
        for (int c = 0; c < 256; ++c) table[c] = static_cast<char>(c);
        const char* pairs[] = {"AT", "CG", "RY", "KM", "BV", "DH", "UA"};
        for (const char* pair : pairs) {
            table[static_cast<unsigned char>(pair[0])] = pair[1];
            // U maps to A, but A keeps its pair T, so the output is always written with T.
            if (pair[0] != 'U') table[static_cast<unsigned char>(pair[1])] = pair[0];
        }
        // Lower case copies upper case ('a' gets 't'); 32 is the ASCII distance between the cases.
        for (int c = 'A'; c <= 'Z'; ++c) table[c + 32] = static_cast<char>(table[c] + 32);
        return table;
    }();
    std::string reversed(sequence.rbegin(), sequence.rend());
    for (char& c : reversed) c = kComplement[static_cast<unsigned char>(c)];
    return reversed;
}

std::vector<RepeatedName> FindRepeatedNames(const std::vector<GeneRecord>& records) {
    std::vector<RepeatedName> names;
    std::unordered_map<std::string, size_t> index;
    for (const GeneRecord& record : records) {
        // index maps a locus to its slot in names, so the output keeps the order of first
        // occurrence.
        const auto [it, added] = index.emplace(record.locus, names.size());
        if (added) names.push_back({record.locus, {}, {}});
        names[it->second].lines.push_back(record.line);
        names[it->second].files.push_back(record.file);
    }
    // remove_if keeps the survivors in order and drops any locus seen once: loci A, B, A leave
    // only A, with both lines.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const RepeatedName& n) { return n.lines.size() < 2; }),
                names.end());
    return names;
}

}  // namespace pembrask::genedb
