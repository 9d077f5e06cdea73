/*
 * Gives the bases of a nucleotide BLAST database's sequences by ordinal id. The constructor
 * resolves the name to volumes, either one .nin or the DBLIST of a .nal alias. For each volume it
 * reads the index's sequence and ambiguity offsets and maps the .nsq file read-only. Ordinal ids
 * count across volumes in listed order. volumeOf turns an id into a volume and a local id, which
 * length, hasAmbiguities and bases then index with, decoding two-bit codes on demand.
 */
#include "DatabaseSequences.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "DatabaseIndexCursor.h"

namespace blastall {

// The packed bases are mapped, not read: a check reads many short stretches.
struct DatabaseSequences::Volume {
    std::vector<uint32_t> sequenceStart;   // offsets into .nsq, one more than sequences
    std::vector<uint32_t> ambiguityStart;  // where each sequence's packed bases end
    void* mapping = nullptr;
    const unsigned char* packed = nullptr;
    size_t packedSize = 0;

    // packedSize is the mapped length, which munmap needs back.
    ~Volume() {
        if (mapping) munmap(mapping, packedSize);
    }
    unsigned char byte(size_t offset) const {
        // A corrupt offset from the index ends in an exception here rather than a read past the
        // mapping.
        if (offset >= packedSize) throw std::runtime_error("truncated database sequence file");
        return packed[offset];
    }
};

namespace {

// The index fields this reader needs, in the order of the file; false past its end.
bool readOffsets(DatabaseIndexCursor& c, std::vector<uint32_t>& sequenceStart,
                 std::vector<uint32_t>& ambiguityStart) {
    uint32_t version = 0, type = 0, volume = 0, sequences = 0;
    std::string text;
    if (!c.uint32(version) || !c.uint32(type) || (version != 4 && version != 5) || type != 0)
        return false;
    if (version == 5 && !c.uint32(volume)) return false;
    if (!c.text(text) || (version == 5 && !c.text(text)) || !c.text(text)) return false;
    // The total length and the longest sequence, then the header offsets.
    if (!c.uint32(sequences) || !c.skip(8 + 4) || !c.skip(4 * (size_t{sequences} + 1)))
        return false;
    sequenceStart.resize(size_t{sequences} + 1);
    ambiguityStart.resize(size_t{sequences} + 1);
    for (uint32_t& o : sequenceStart)
        if (!c.uint32(o)) return false;
    for (uint32_t& o : ambiguityStart)
        if (!c.uint32(o)) return false;
    return true;
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // Keeps the trailing slash so an alias entry appends directly. With no slash, names stay
    // relative to the working folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

DatabaseSequences::DatabaseSequences(const std::string& database) {
    std::vector<std::string> volumeNames;
    std::string bytes;
    // The first candidate with either file decides. At one place, a .nin wins over a .nal.
    for (const std::string& base : databaseCandidates(database)) {
        if (readDatabaseFile(base + ".nin", bytes)) {
            volumeNames.push_back(base);
            break;
        }
        if (readDatabaseFile(base + ".nal", bytes)) {
            std::istringstream in(bytes);
            std::string line;
            while (std::getline(in, line)) {
                std::istringstream words(line);
                std::string key, name;
                words >> key;
                if (key == "DBLIST")
                    while (words >> name)
                        volumeNames.push_back(name[0] == '/' ? name : directoryOf(base) + name);
                else if (key == "OIDLIST" || key == "GILIST" || key == "SEQIDLIST" ||
                         key == "TAXIDLIST")
                    throw std::runtime_error("database " + database +
                                             " restricts its sequences; not supported");
            }
            break;
        }
    }
    if (volumeNames.empty()) throw std::runtime_error("cannot read database " + database);

    for (const std::string& name : volumeNames) {
        if (!readDatabaseFile(name + ".nin", bytes))
            throw std::runtime_error("cannot read database volume " + name);
        auto v = std::make_unique<Volume>();
        DatabaseIndexCursor c(bytes);
        // bytes is reused for each volume. This cursor finishes with it before the next
        // readDatabaseFile replaces it.
        if (!readOffsets(c, v->sequenceStart, v->ambiguityStart))
            throw std::runtime_error(name +
                                     " is not the index of a nucleotide database of format "
                                     "4 or 5");
        const int fd = ::open((name + ".nsq").c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // An empty .nsq is rejected here, since there would be nothing to map.
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
            if (fd >= 0) ::close(fd);
            throw std::runtime_error("cannot read " + name + ".nsq");
        }
        void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED) throw std::runtime_error("cannot map " + name + ".nsq");
        v->mapping = map;
        v->packed = static_cast<const unsigned char*>(map);
        v->packedSize = static_cast<size_t>(st.st_size);
        volumes_.push_back(std::move(v));
    }
}

DatabaseSequences::~DatabaseSequences() = default;

int64_t DatabaseSequences::count() const {
    int64_t n = 0;
    for (const auto& v : volumes_) n += static_cast<int64_t>(v->sequenceStart.size()) - 1;
    return n;
}

const DatabaseSequences::Volume& DatabaseSequences::volumeOf(int64_t& oid) const {
    for (const auto& v : volumes_) {
        const int64_t n = static_cast<int64_t>(v->sequenceStart.size()) - 1;
        // With volumes of 3 and 5 sequences, oid 4 skips the first (4 − 3 = 1) and is local id 1
        // of the second. A negative oid never matches and ends in out_of_range.
        if (oid >= 0 && oid < n) return *v;
        oid -= n;
    }
    throw std::out_of_range("no database sequence with that ordinal id");
}

int64_t DatabaseSequences::length(int64_t oid) const {
    const Volume& v = volumeOf(oid);
    // The last packed byte holds the number of bases in the byte before it in its low bits.
    const uint32_t start = v.sequenceStart[oid], end = v.ambiguityStart[oid];
    if (end <= start) throw std::runtime_error("malformed database index");
    // Worked example: with start 100 and end 103, the two bytes 100 and 101 give 8 bases, plus the
    // low two bits of byte 102.
    return static_cast<int64_t>(end - start - 1) * 4 + (v.byte(end - 1) & 3);
}

bool DatabaseSequences::hasAmbiguities(int64_t oid) const {
    const Volume& v = volumeOf(oid);
    // Ambiguity data fills the bytes from where the packed bases end up to the next sequence's
    // start. Any byte there means the sequence has ambiguities.
    return v.sequenceStart[oid + 1] > v.ambiguityStart[oid];
}

std::string DatabaseSequences::bases(int64_t oid, int64_t from, int64_t to) {
    const int64_t n = length(oid);
    from = std::max<int64_t>(0, from);
    to = std::min(n, to);
    // from and to are clamped to [0, length). An empty or reversed range gives an empty string.
    if (from >= to) return {};
    const Volume& v = volumeOf(oid);
    static const char kLetters[] = "ACGT";
    std::string out;
    out.reserve(static_cast<size_t>(to - from));
    for (int64_t p = from; p < to; ++p) {
        const unsigned char byte = v.byte(v.sequenceStart[oid] + static_cast<size_t>(p / 4));
        // Four bases per byte, the first in the high bits: base 5 is byte 1, shift 4. Only packed
        // codes are decoded, so ambiguous positions come out as one of A, C, G, T.
        out.push_back(kLetters[(byte >> (6 - 2 * (p % 4))) & 3]);
    }
    return out;
}

int64_t DatabaseSequences::ordinalId(const std::string& hitId) {
    const std::string prefix = "gnl|BL_ORD_ID|";
    // The prefix must be followed by digits only, at least one. gnl|BL_ORD_ID|42 gives 42;
    // gnl|BL_ORD_ID| alone, or any letter after the prefix, gives -1.
    if (hitId.compare(0, prefix.size(), prefix) != 0 || hitId.size() == prefix.size()) return -1;
    int64_t oid = 0;
    for (size_t i = prefix.size(); i < hitId.size(); ++i) {
        if (hitId[i] < '0' || hitId[i] > '9') return -1;
        oid = oid * 10 + (hitId[i] - '0');
    }
    return oid;
}

}  // namespace blastall
