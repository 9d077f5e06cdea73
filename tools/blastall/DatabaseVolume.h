#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blastall {

// One volume of a nucleotide BLAST database (format 4 or 5) as its index file (.nin)
// describes it: where each sequence's definition lines (.nhr) and packed bases (.nsq) start.
struct DatabaseVolume {
    std::string name;  // the path of the volume without its extension
    uint64_t letters = 0;
    std::vector<uint32_t> headerStart;     // one more than sequences
    std::vector<uint32_t> sequenceStart;   // one more than sequences
    std::vector<uint32_t> ambiguityStart;  // where each sequence's packed bases end

    int64_t count() const { return static_cast<int64_t>(sequenceStart.size()) - 1; }

    // Parses the bytes of a .nin file; false when they are not the index of a nucleotide
    // database of format 4 or 5.
    static bool parse(const std::string& bytes, DatabaseVolume& volume);

    // The volumes of `database` as blastn -db takes it: a volume, or an alias file listing
    // volumes (DBLIST), found as given or under $BLASTDB. Throws std::runtime_error when it
    // cannot be read, or when an alias file restricts the sequences (OIDLIST, GILIST, ...),
    // which would make ordinal ids and counts differ from the volumes'.
    static std::vector<DatabaseVolume> open(const std::string& database);
};

}  // namespace blastall
