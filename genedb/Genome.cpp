/*
 * Checks FASTA records before they serve as a genome, shortens '|'-written IDs, and holds the
 * sequences for lookup by GFF seqid. The constructor upper-cases the bases and indexes each record
 * by its full ID and by every '|' field. Find and FindIndex try the full ID first, then a field,
 * but only if a single record owns that field. MarkCircular sets a flag that Cut reads, so it must
 * run before features that cross the origin are cut. Cut is static and works on any Sequence
 * passed to it.
 */
#include "genedb/Genome.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "genedb/GeneSet.h"

namespace pembrask::genedb {

namespace {

// Marks a '|' field that two different records share; such a field is never returned.
constexpr size_t kAmbiguous = static_cast<size_t>(-1);

// The nucleotide codes of IUPAC, both cases.
// A table, since a genome has billions of bases to look at.
bool IsNucleotideCode(char c) {
    // Filled on the first call; the string holds both cases, the same set GenomeProblem accepts.
    static const std::array<bool, 256> kCodes = [] {
        std::array<bool, 256> codes{};
        for (const char code : std::string("ACGTURYKMSWBDHVNacgturykmswbdhvn")) {
            codes[static_cast<unsigned char>(code)] = true;
        }
        return codes;
    }();
    return kCodes[static_cast<unsigned char>(c)];
}

std::string Shown(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable non-blank ASCII is quoted; a blank or any other byte is shown by number, so a
    // space reads "byte 32".
    if (byte >= 33 && byte < 127) return std::string("'") + c + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte %u", byte);
    return text;
}

}  // namespace

std::string GenomeProblem(const std::vector<FastaRecord>& records, const std::string& sourceName) {
    std::unordered_map<std::string, size_t> lineOf;
    for (const FastaRecord& record : records) {
        // emplace keeps the first line under each name, so the message can cite both lines; the
        // first problem found ends the check.
        const auto [earlier, added] = lineOf.emplace(record.id, record.line);
        if (!added) {
            return sourceName + ": two records are named " + record.id + " (lines " +
                   std::to_string(earlier->second) + " and " + std::to_string(record.line) +
                   "); each sequence the annotation names must be one record";
        }
        const std::string& bases = record.sequence;
        const auto bad = std::find_if_not(bases.begin(), bases.end(), IsNucleotideCode);
        if (bad != bases.end()) {
            // The base number is 1-based within the record, like GFF positions.
            return sourceName + ": " + Shown(*bad) + " at base " +
                   std::to_string(bad - bases.begin() + 1) + " of record " + record.id + " (line " +
                   std::to_string(record.line) +
                   ") is no nucleotide code; makeblastdb would drop it, and the bases after it "
                   "would no longer sit where the annotation's positions say";
        }
    }
    return "";
}

std::string ShortSequenceName(const std::string& id) {
    size_t end = id.size();
    while (end > 0 && id[end - 1] == '|') --end;
    const size_t bar = id.rfind('|', end == 0 ? 0 : end - 1);
    if (end == 0) return id;
    // Without a bar the name is the ID minus its trailing bars, so "x||" gives "x".
    return bar == std::string::npos ? id.substr(0, end) : id.substr(bar + 1, end - bar - 1);
}

Genome::Genome(std::vector<FastaRecord> records) {
    sequences_.reserve(records.size());
    for (FastaRecord& record : records) {
        Sequence sequence;
        sequence.id = record.id;
        sequence.bases = std::move(record.sequence);
        // toupper is given the byte as unsigned char through the lambda's parameter.
        std::transform(sequence.bases.begin(), sequence.bases.end(), sequence.bases.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        const size_t index = sequences_.size();
        // emplace keeps the first record of a repeated ID; GenomeProblem is what reports such
        // repeats.
        byId_.emplace(sequence.id, index);
        // Only IDs with a bar are split, so a plain ID is found only through byId_.
        if (sequence.id.find('|') != std::string::npos) {
            size_t pos = 0;
            // After the last field pos reaches size()+1, which ends the loop. An ID ending in '|'
            // yields an empty last field, and that field is skipped.
            while (pos <= sequence.id.size()) {
                size_t bar = sequence.id.find('|', pos);
                if (bar == std::string::npos) bar = sequence.id.size();
                const std::string field = sequence.id.substr(pos, bar - pos);
                if (!field.empty()) {
                    const auto [it, added] = byField_.emplace(field, index);
                    // A field repeated within one ID keeps that ID's index. A field also found in
                    // another record becomes kAmbiguous and stays so.
                    if (!added && it->second != index) it->second = kAmbiguous;
                }
                pos = bar + 1;
            }
        }
        sequences_.push_back(std::move(sequence));
    }
}

const Genome::Sequence* Genome::Find(const std::string& seqid) const {
    const size_t index = FindIndex(seqid);
    return index == kNotFound ? nullptr : &sequences_[index];
}

size_t Genome::FindIndex(const std::string& seqid) const {
    if (const auto it = byId_.find(seqid); it != byId_.end()) return it->second;
    // A field is looked up only when no full ID matches, so an exact ID wins over a field of
    // another record.
    if (const auto it = byField_.find(seqid); it != byField_.end() && it->second != kAmbiguous) {
        return it->second;
    }
    return kNotFound;
}

void Genome::MarkCircular(const std::string& seqid) {
    if (const size_t index = FindIndex(seqid); index != kNotFound) {
        // A seqid that finds no sequence is ignored.
        sequences_[index].circular = true;
    }
}

std::string Genome::Cut(const Sequence& sequence, int64_t start, int64_t end, char strand,
                        std::string& bases) {
    bases.clear();
    const int64_t length = static_cast<int64_t>(sequence.bases.size());
    // An inverted range is refused before any substr is taken.
    if (end < start) {
        return "zero length (end " + std::to_string(end) + " before start " +
               std::to_string(start) + ")";
    }
    // GFF3 writes a feature across the origin of a circular sequence with its end past the
    // last base; it must still be shorter than the whole sequence.
    const bool wraps = sequence.circular && end > length && start <= length && end - length < start;
    if (end > length && !wraps) {
        return "past the end of the sequence " + sequence.id + " (" + std::to_string(length) +
               " bases; the feature ends at " + std::to_string(end) + ")";
    }
    if (wraps) {
        // For that example this joins bases 95..100 and 1..5, eleven in all.
        bases = sequence.bases.substr(static_cast<size_t>(start - 1)) +
                sequence.bases.substr(0, static_cast<size_t>(end - length));
    } else {
        bases = sequence.bases.substr(static_cast<size_t>(start - 1),
                                      static_cast<size_t>(end - start + 1));
    }
    // The strand is applied after the join, so a wrapped minus-strand feature reads 5..1 and then
    // 100..95.
    if (strand == '-') bases = ReverseComplement(bases);
    return "";
}

}  // namespace pembrask::genedb
