#include "blastdb/DatabaseSequences.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "blastdb/DatabaseVolume.h"
#include "blastdb/MappedFile.h"

namespace pembrask::blastdb {

// The packed bases are mapped, not read: a check reads many short stretches.
struct DatabaseSequences::Volume {
    DatabaseVolume index;
    MappedFile packed;

    explicit Volume(DatabaseVolume v) : index(std::move(v)), packed(index.name + ".nsq") {}

    unsigned char Byte(size_t offset) const {
        if (offset >= packed.Size()) throw std::runtime_error("truncated database sequence file");
        return packed.Data()[offset];
    }
};

DatabaseSequences::DatabaseSequences(const std::string& database) {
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
    return static_cast<int64_t>(end - start - 1) * 4 + (v.Byte(end - 1) & 3);
}

bool DatabaseSequences::HasAmbiguities(int64_t oid) const {
    const Volume& v = VolumeOf(oid);
    return v.index.sequenceStart[oid + 1] > v.index.ambiguityStart[oid];
}

std::string DatabaseSequences::Bases(int64_t oid, int64_t from, int64_t to) {
    const int64_t n = Length(oid);
    from = std::max<int64_t>(0, from);
    to = std::min(n, to);
    if (from >= to) return {};
    const Volume& v = VolumeOf(oid);
    static const char kLetters[] = "ACGT";
    std::string out;
    out.reserve(static_cast<size_t>(to - from));
    for (int64_t p = from; p < to; ++p) {
        const unsigned char byte = v.Byte(v.index.sequenceStart[oid] + static_cast<size_t>(p / 4));
        out.push_back(kLetters[(byte >> (6 - 2 * (p % 4))) & 3]);
    }
    return out;
}

int64_t DatabaseSequences::OrdinalId(const std::string& hitId) {
    const std::string kPrefix = "gnl|BL_ORD_ID|";
    if (hitId.compare(0, kPrefix.size(), kPrefix) != 0 || hitId.size() == kPrefix.size()) return -1;
    int64_t oid = 0;
    for (size_t i = kPrefix.size(); i < hitId.size(); ++i) {
        if (hitId[i] < '0' || hitId[i] > '9') return -1;
        oid = oid * 10 + (hitId[i] - '0');
    }
    return oid;
}

}  // namespace pembrask::blastdb
