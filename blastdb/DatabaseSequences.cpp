/*
 * Gives sequence lengths and bases by ordinal id from the mapped .nsq files. VolumeOf finds the
 * volume holding an ordinal id by subtracting the counts of earlier volumes, and the index offsets
 * then locate the packed bytes. Bases decodes two-bit codes through a 256-entry table built once.
 */
#include "blastdb/DatabaseSequences.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "blastdb/DatabaseVolume.h"
#include "blastdb/MappedFile.h"

namespace pembrask::blastdb {

// The packed bases are mapped, not read: a check reads many short stretches.
struct DatabaseSequences::Volume {
    DatabaseVolume index;
    MappedFile packed;

    // index is declared before packed and so is built first, which lets packed take its file name
    // from index.name.
    explicit Volume(DatabaseVolume v) : index(std::move(v)), packed(index.name + ".nsq") {}

    unsigned char Byte(size_t offset) const {
        if (offset >= packed.Size()) throw std::runtime_error("truncated database sequence file");
        return packed.Data()[offset];
    }
};

DatabaseSequences::DatabaseSequences(const std::string& database) {
    // letters_ sums the totals from the volumes' index headers, not the lengths of the sequences.
    for (DatabaseVolume& v : DatabaseVolume::Open(database)) {
        letters_ += static_cast<int64_t>(v.letters);
        volumes_.push_back(std::make_unique<Volume>(std::move(v)));
    }
}

DatabaseSequences::~DatabaseSequences() = default;

int64_t DatabaseSequences::Count() const {
    int64_t n = 0;
    for (const auto& v : volumes_) n += v->index.Count();
    return n;
}

// Rewrites oid to its position within the volume. With volumes of 3 and 5 sequences, oid 4 becomes
// 1 in the second; a negative or too-large id throws.
const DatabaseSequences::Volume& DatabaseSequences::VolumeOf(int64_t& oid) const {
    for (const auto& v : volumes_) {
        const int64_t n = v->index.Count();
        if (oid >= 0 && oid < n) return *v;
        oid -= n;
    }
    throw std::out_of_range("no database sequence with that ordinal id");
}

int64_t DatabaseSequences::Length(int64_t oid) const {
    const Volume& v = VolumeOf(oid);
    // The last packed byte holds the number of bases in the byte before it in its low bits.
    const uint32_t start = v.index.sequenceStart[oid], end = v.index.ambiguityStart[oid];
    if (end <= start) throw std::runtime_error("malformed database index");
    // With start 100 and end 103: 2 full bytes give 8 bases, plus the count in the low bits of
    // byte 102.
    return static_cast<int64_t>(end - start - 1) * 4 + (v.Byte(end - 1) & 3);
}

bool DatabaseSequences::HasAmbiguities(int64_t oid) const {
    const Volume& v = VolumeOf(oid);
    // Ambiguity data lies from ambiguityStart[oid] up to the next sequence's start; any bytes
    // there mean ambiguities. Entry oid + 1 exists because each array has Count() + 1 entries.
    return v.index.sequenceStart[oid + 1] > v.index.ambiguityStart[oid];
}

std::string DatabaseSequences::Bases(int64_t oid, int64_t from, int64_t to) {
    // Length takes oid by value, so oid here is still database-wide until VolumeOf rewrites it
    // below.
    const int64_t n = Length(oid);
    from = std::max<int64_t>(0, from);
    to = std::min(n, to);
    if (from >= to) return {};
    const Volume& v = VolumeOf(oid);
    const size_t first = v.index.sequenceStart[oid];
    // The last byte read must lie in the file: a truncated one throws here.
    (void)v.Byte(first + static_cast<size_t>((to - 1) / 4));
    const unsigned char* packed = v.packed.Data() + first;
    // Four bases a byte, the first in the high bits: a byte's letters from one table.
    static const auto kQuads = [] {
        std::array<std::array<char, 4>, 256> quads{};
        for (int byte = 0; byte < 256; ++byte) {
            for (int k = 0; k < 4; ++k) quads[byte][k] = "ACGT"[(byte >> (6 - 2 * k)) & 3];
        }
        return quads;
    }();
    std::string out(static_cast<size_t>(to - from), '\0');
    char* o = out.data();
    int64_t p = from;
    // Bases up to a byte boundary one at a time, whole bytes four at a time, then the rest. With
    // from 5 and to 14: bases 5 to 7 singly, bytes for 8 to 11 copied, then 12 and 13.
    for (; p < to && p % 4 != 0; ++p) *o++ = kQuads[packed[p / 4]][p % 4];
    for (; p + 4 <= to; p += 4, o += 4) std::memcpy(o, kQuads[packed[p / 4]].data(), 4);
    for (; p < to; ++p) *o++ = kQuads[packed[p / 4]][p % 4];
    return out;
}

int64_t DatabaseSequences::OrdinalId(const std::string& hitId) {
    const std::string kPrefix = "gnl|BL_ORD_ID|";
    // "gnl|BL_ORD_ID|42" gives 42; an empty number or any non-digit gives -1.
    if (hitId.compare(0, kPrefix.size(), kPrefix) != 0 || hitId.size() == kPrefix.size()) return -1;
    int64_t oid = 0;
    for (size_t i = kPrefix.size(); i < hitId.size(); ++i) {
        if (hitId[i] < '0' || hitId[i] > '9') return -1;
        oid = oid * 10 + (hitId[i] - '0');
    }
    return oid;
}

}  // namespace pembrask::blastdb
