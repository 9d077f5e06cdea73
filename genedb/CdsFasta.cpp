/*
 * Turns NCBI CDS or RNA FASTA records into gene records by reading the bracketed name=value
 * qualifiers of each title. GenesFromCdsFasta calls NcbiTitleQualifiers once per record and takes
 * the locus, gene and product from the map it returns. It builds the title through MakeTitle. A
 * record with no bases goes to the skipped list; every other record is kept with its bases in
 * upper case.
 */
#include "genedb/CdsFasta.h"

#include <algorithm>
#include <cctype>

namespace pembrask::genedb {

namespace {

// Whether a qualifier ("name=") starts at pos.
bool StartsQualifier(const std::string& title, size_t pos) {
    // The name runs over letters, digits, '_' and '-', and it counts only when it is not empty and
    // '=' follows it at once. For "gene=dnaA]" i stops at 4, on the '='. For "ATP]]" it stops on
    // ']' and fails.
    size_t i = pos;
    while (i < title.size() && (std::isalnum(static_cast<unsigned char>(title[i])) ||
                                title[i] == '_' || title[i] == '-')) {
        ++i;
    }
    return i > pos && i < title.size() && title[i] == '=';
}

}  // namespace

std::map<std::string, std::string> NcbiTitleQualifiers(const std::string& title) {
    std::map<std::string, std::string> qualifiers;
    size_t open = title.find(" [");
    // Reading starts at the first " [" and stops at the first bracket that opens no name=, so the
    // ID before the brackets is never read. For "id [gene=dnaA] [locus_tag=SA0001]": open is 2 and
    // start is 4. The "] [" is at 13 and a qualifier starts at 16, so next is 14. The '=' is at 8,
    // so the pair is gene, read as substr(9, 4), which gives "dnaA". The next pass starts at 16
    // and ends at the title's last ']'.
    while (open != std::string::npos && StartsQualifier(title, open + 2)) {
        const size_t start = open + 2;
        // A value may hold brackets of its own ("[protein=transporter [ATP]]"): it ends at
        // the "] [" that starts the next qualifier, or at the title's last ']'.
        size_t close = start;
        size_t next = std::string::npos;
        for (;;) {
            close = title.find("] [", close);
            if (close == std::string::npos) {
                close = title.rfind(']');
                break;
            }
            if (StartsQualifier(title, close + 3)) {
                next = close + 1;
                break;
            }
            // Stepping past a "] [" that opens no qualifier lets a value hold text such as "]
            // [ATP".
            ++close;
        }
        // close falls before start, or is npos, when the title has no ']' after this value;
        // parsing then stops and keeps what it has read.
        if (close == std::string::npos || close < start) break;
        const size_t equals = title.find('=', start);
        // emplace keeps the first value when a name repeats in the title.
        qualifiers.emplace(title.substr(start, equals - start),
                           title.substr(equals + 1, close - equals - 1));
        open = next;
    }
    return qualifiers;
}

GeneSet GenesFromCdsFasta(const std::vector<FastaRecord>& records) {
    GeneSet genes;
    genes.sources = {"its records"};
    for (const FastaRecord& record : records) {
        const std::map<std::string, std::string> q = NcbiTitleQualifiers(record.title);
        const auto value = [&q](const char* name) {
            const auto it = q.find(name);
            return it == q.end() ? std::string() : it->second;
        };
        std::string locus = value("locus_tag");
        if (locus.empty()) locus = record.id;
        std::string product = value("protein");
        if (product.empty()) product = value("product");
        const std::string title = MakeTitle(locus, value("gene"), product);
        // The record's name is the first word of the title that MakeTitle built.
        const std::string name = title.substr(0, title.find(' '));
        if (record.sequence.empty()) {
            genes.skipped.push_back({record.line, name, "no sequence", 0});
            continue;
        }
        std::string bases = record.sequence;
        std::transform(bases.begin(), bases.end(), bases.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        genes.records.push_back(
            {record.line, name, title, std::move(bases), RecordKind::Gene, 0, {}});
    }
    return genes;
}

}  // namespace pembrask::genedb
