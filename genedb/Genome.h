#pragma once

// The sequences a GFF annotation refers to by name, and the cutting of a stretch out of one.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "genedb/Fasta.h"

namespace pembrask::genedb {

// Why these records cannot be the genome of an annotation, empty when they can:
// - two records of one name: a GFF seqid would find only the first, and the second's genes
//   would be cut from the wrong sequence;
// - a character in a sequence that is no nucleotide code (IUPAC, either case): '*', '-',
//   '.' or a digit would count in the annotation's positions here, but makeblastdb drops it,
//   and a numbered sequence line shifts every gene after it. Such a genome is refused rather
//   than mended, since whether its positions count those characters cannot be known.
// sourceName names the file in the message.
std::string GenomeProblem(const std::vector<FastaRecord>& records, const std::string& sourceName);

// How a title names a sequence: the last field of an ID written with '|'
// ("gi|29165615|ref|NC_002745.2|" is NC_002745.2), else the ID itself.
std::string ShortSequenceName(const std::string& id);

class Genome {
public:
    explicit Genome(std::vector<FastaRecord> records);

    struct Sequence {
        std::string id;
        std::string bases;  // upper case
        bool circular = false;
    };

    // The sequence a GFF seqid names: the record of that ID, or else the only record one of
    // whose '|'-separated fields is the seqid, so that NC_002745.2 finds NCBI's older
    // "gi|29165615|ref|NC_002745.2|". Null when there is none.
    const Sequence* Find(const std::string& seqid) const;
    // The index of that sequence; kNotFound when there is none.
    size_t FindIndex(const std::string& seqid) const;
    static constexpr size_t kNotFound = static_cast<size_t>(-1);

    // Lets features run across the origin of that sequence (end past its last base).
    void MarkCircular(const std::string& seqid);

    size_t size() const { return sequences_.size(); }
    const Sequence& operator[](size_t index) const { return sequences_[index]; }

    // Bases start..end (1-based, inclusive) of the sequence, read on the given strand ('-'
    // gives the reverse complement) into bases. Returns why, when the stretch is not there;
    // empty on success.
    static std::string Cut(const Sequence& sequence, int64_t start, int64_t end, char strand,
                           std::string& bases);

private:
    std::vector<Sequence> sequences_;
    std::unordered_map<std::string, size_t> byId_;
    std::unordered_map<std::string, size_t> byField_;  // '|' fields; npos when not unique
};

}  // namespace pembrask::genedb
