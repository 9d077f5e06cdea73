#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pembrask::blastdb {

// The index file (.nin) of one volume of a BLAST database, format 4 or 5, field by field: a
// header (format, type, title, date, counts), then where each sequence's definition lines
// (.nhr) and packed bases (.nsq) start. The one reader of these files: DatabaseHeader takes
// the title and date from it, DatabaseVolume the counts and offsets.
struct DatabaseIndex {
    uint32_t version = 0;  // 4 or 5
    uint32_t type = 0;     // 0 for nucleotides, 1 for proteins
    uint32_t volume = 0;   // format 5 only
    std::string title;
    std::string lmdbFile;  // format 5 only
    std::string date;      // "Dec 12, 2026  9:32 PM", its NUL padding dropped
    uint32_t sequences = 0;
    uint64_t letters = 0;
    uint32_t longest = 0;                  // read with the offsets
    std::vector<uint32_t> headerStart;     // one more than sequences
    std::vector<uint32_t> sequenceStart;   // one more than sequences
    std::vector<uint32_t> ambiguityStart;  // where each sequence's packed bases end

    // How far Parse reads: the header up to the total length, which is all the title and date
    // need, or on to the end of the offsets.
    enum class Extent { kHeader, kOffsets };

    // Parses the bytes of a .nin file as far as `extent`; false when they end before that or
    // do not start as an index of format 4 or 5. The type is read, not checked.
    static bool Parse(const std::string& bytes, Extent extent, DatabaseIndex& index);
};

// One volume of a nucleotide BLAST database as its index file describes it.
struct DatabaseVolume : DatabaseIndex {
    std::string name;  // the path of the volume without its extension

    int64_t Count() const { return static_cast<int64_t>(sequenceStart.size()) - 1; }

    // Why the volume's definition lines (.nhr) or packed bases (.nsq) are not the files its
    // index describes, empty when their sizes are those the index ends its offsets with. A
    // file cut short would otherwise be read past its end, silently by blastn.
    std::string FileSizeProblem() const;

    // Parses the bytes of a .nin file, offsets included; false when they are not the index of
    // a nucleotide database of format 4 or 5.
    static bool Parse(const std::string& bytes, DatabaseVolume& volume);

    // The volumes of `database` as blastn -db takes it: a volume, or an alias file listing
    // volumes (DBLIST), found as given or under $BLASTDB. Throws std::runtime_error when it
    // cannot be read, or when an alias file restricts the sequences (OIDLIST, GILIST, ...),
    // which would make ordinal ids and counts differ from the volumes'.
    static std::vector<DatabaseVolume> Open(const std::string& database);

    // The volume an alias of one volume lists (makedb's alias), as blastn -db takes it; the
    // database unchanged when it is no such alias. Searched by that name, this program and
    // blastn read the same files even when makedb puts another database in the alias's place
    // meanwhile.
    static std::string OneVolume(const std::string& database);
};

}  // namespace pembrask::blastdb
