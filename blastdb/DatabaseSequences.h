#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pembrask::blastdb {

// Reads stretches of nucleotide database sequences straight from the volume files (.nin index,
// .nsq packed bases, format 4 or 5), by ordinal id. The bases come as blastn scans them: two
// bits a base, so an ambiguous base reads as the base the database stores in its place, which
// is the base the word search and the ungapped extensions of blastn compare.
// blastdbcmd cannot fetch by ordinal id from a database made without -parse_seqids, and
// dumping a whole database to reach a few stretches would cost more than the search.
class DatabaseSequences {
public:
    // `database` as given to blastn -db: a volume, or an alias file listing volumes (DBLIST).
    // Throws std::runtime_error when it cannot be read.
    explicit DatabaseSequences(const std::string& database);
    ~DatabaseSequences();
    DatabaseSequences(const DatabaseSequences&) = delete;
    DatabaseSequences& operator=(const DatabaseSequences&) = delete;

    int64_t Count() const;
    // The total of the volumes' lengths, as blastn counts the database's letters.
    int64_t Letters() const { return letters_; }
    int64_t Length(int64_t oid) const;
    bool HasAmbiguities(int64_t oid) const;
    // Bases [from, to) of sequence oid as the letters A, C, G, T; the range is clipped to the
    // sequence.
    std::string Bases(int64_t oid, int64_t from, int64_t to);

    // The ordinal id in a blastn hit id of the form "gnl|BL_ORD_ID|n", else -1.
    static int64_t OrdinalId(const std::string& hitId);

private:
    struct Volume;
    const Volume& VolumeOf(int64_t& oid) const;

    std::vector<std::unique_ptr<Volume>> volumes_;
    int64_t letters_ = 0;
};

}  // namespace pembrask::blastdb
