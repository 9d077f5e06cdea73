#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pembrask::blastdb {

// The definition lines of a nucleotide BLAST database, read from its header files (.nhr,
// ASN.1 Blast-def-line-set in BER), and the way back from a title to the ordinal id of its
// sequence. blastn's tabular output names a subject only by its title or by ids taken from
// it; the fast path needs the ordinal id to read the subject's bases.
class DatabaseDeflines {
public:
    // Reads every sequence's definition lines. Throws std::runtime_error when the database
    // cannot be read or a header is not a definition line set.
    explicit DatabaseDeflines(const std::string& database);

    int64_t Count() const { return static_cast<int64_t>(titles_.size()); }

    // True when every sequence has one definition line whose id is the ordinal id
    // ("gnl|BL_ORD_ID|n", a database made without -parse_seqids): blastn then names a hit by
    // that id and the whole title, nothing else.
    bool OrdinalIdsOnly() const { return ordinalIdsOnly_; }

    // The title of sequence `oid` (its first definition line's).
    const std::string& Title(int64_t oid) const { return titles_.at(static_cast<size_t>(oid)); }

    // The ordinal ids of the sequences whose first definition line has this title.
    std::vector<int64_t> WithTitle(const std::string& title) const;

    // The id and title of one definition line decoded from BER bytes, exposed for tests.
    struct Defline {
        std::string title;
        bool ordinalId = false;  // the only seq-id is general, db "BL_ORD_ID"
    };
    // False when the bytes are not a Blast-def-line-set.
    static bool Decode(const unsigned char* bytes, size_t size, std::vector<Defline>& out);

private:
    std::vector<std::string> titles_;
    std::unordered_multimap<std::string, int64_t> byTitle_;
    bool ordinalIdsOnly_ = true;
};

}  // namespace pembrask::blastdb
