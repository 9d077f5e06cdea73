/*
 * Decodes the BER definition line sets in a nucleotide database's header files and keeps, for each
 * sequence, the title of its first line together with a lookup from title back to ordinal id.
 * ReadElement finds one element's tag and content bounds, and ForEachChild walks the elements
 * inside it. Decode descends from the set to each definition line and then to its fields, taking
 * the title from [0] and the seq-ids from [1]. The constructor cuts each sequence's bytes out of
 * the .nhr file using consecutive index offsets. It gives ordinal ids in volume order, continuing
 * across volumes.
 */
#include "blastdb/DatabaseDeflines.h"

#include <stdexcept>

#include "blastdb/DatabaseVolume.h"
#include "blastdb/MappedFile.h"

namespace pembrask::blastdb {

namespace {

// One BER element: its identifier, where its content lies and where the next element starts.
// NCBI writes constructed values with indefinite lengths (ended by two zero bytes).
struct Element {
    unsigned char identifier = 0;  // class, constructed bit and (low) tag number
    // The tag number comes from the low five bits, or from the base-128 bytes that follow when
    // those bits are all ones.
    uint32_t number = 0;
    const unsigned char* content = nullptr;
    // For an indefinite length this points at the two zero bytes that end the content, and next
    // lies just past them.
    const unsigned char* contentEnd = nullptr;
    const unsigned char* next = nullptr;
};

// Never reads at or past end. Depth bounds recursion at 32 levels of nested indefinite-length
// values. Returns false on truncation, an overlong tag or length, or a primitive value of
// indefinite length.
bool ReadElement(const unsigned char* p, const unsigned char* end, Element& e, int depth = 0) {
    if (depth > 32 || p >= end) return false;
    e.identifier = *p++;
    e.number = e.identifier & 0x1f;
    // In the long form each byte gives 7 bits and the high bit marks more to come, so 0x81 0x05
    // gives (1 << 7) | 5 = 133.
    if (e.number == 0x1f) {
        e.number = 0;
        do {
            // Stops a long run of continuation bytes before the number outgrows 32 bits.
            if (p >= end || e.number > (1u << 24)) return false;
            e.number = (e.number << 7) | (*p & 0x7f);
        } while (*p++ & 0x80);
    }
    if (p >= end) return false;
    const unsigned char first = *p++;
    e.content = p;
    // An indefinite length has no count, so the end is found by parsing every child in turn until
    // the two zero bytes.
    if (first == 0x80) {
        if (!(e.identifier & 0x20)) return false;  // only constructed values may be indefinite
        while (true) {
            if (p + 2 > end) return false;
            if (p[0] == 0 && p[1] == 0) {
                e.contentEnd = p;
                e.next = p + 2;
                return true;
            }
            Element child;
            if (!ReadElement(p, end, child, depth + 1)) return false;
            p = child.next;
        }
    }
    // A first byte below 0x80 is the length itself. Otherwise its low seven bits count the
    // big-endian length bytes that follow, so 0x82 0x01 0x00 gives 256.
    size_t length = first;
    if (first & 0x80) {
        const int bytes = first & 0x7f;
        if (bytes > 4) return false;
        length = 0;
        for (int i = 0; i < bytes; ++i) {
            if (p >= end) return false;
            length = (length << 8) | *p++;
        }
        // The content starts after the length bytes, not right after the first byte.
        e.content = p;
    }
    // Compared against the bytes left rather than by adding to p, so a huge length cannot move a
    // pointer past end.
    if (length > static_cast<size_t>(end - p)) return false;
    e.contentEnd = p + length;
    e.next = e.contentEnd;
    return true;
}

// Calls `f` on each element inside `parent`; false when one cannot be read or `f` says so.
template <typename F>
bool ForEachChild(const Element& parent, const unsigned char* end, F f) {
    // Stops at the first child that cannot be read or that f rejects, and returns false then.
    for (const unsigned char* p = parent.content; p < parent.contentEnd;) {
        Element child;
        if (!ReadElement(p, end, child) || !f(child)) return false;
        p = child.next;
    }
    return true;
}

// Identifier bytes with class, constructed bit and tag together: universal constructed SEQUENCE,
// and universal VisibleString (tag 26).
constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kVisibleString = 0x1a;

// 0xa0 is the context-specific class with the constructed bit, as explicit tags are written; the
// number is compared separately, so long-form numbers match too.
bool IsContext(const Element& e, uint32_t number) {
    return (e.identifier & 0xe0) == 0xa0 && e.number == number;
}

// The one string inside an explicitly tagged [n] VisibleString.
bool TaggedString(const Element& tagged, const unsigned char* end, std::string& out) {
    // Exactly one VisibleString is required; a second one or a child of another type fails.
    bool found = false;
    return ForEachChild(tagged, end,
                        [&](const Element& s) {
                            if (s.identifier != kVisibleString || found) return false;
                            out.assign(reinterpret_cast<const char*>(s.content),
                                       static_cast<size_t>(s.contentEnd - s.content));
                            found = true;
                            return true;
                        }) &&
           found;
}

// Seq-id ::= CHOICE { ..., general [10] Dbtag, ... }; Dbtag ::= SEQUENCE { db [0]
// VisibleString, tag [1] Object-id }.
bool IsOrdinalId(const Element& seqId, const unsigned char* end) {
    // The results of ForEachChild are ignored, so an id that cannot be read counts as not ordinal
    // rather than failing the decode.
    if (!IsContext(seqId, 10)) return false;
    bool ordinal = false;
    ForEachChild(seqId, end, [&](const Element& dbtag) {
        if (dbtag.identifier != kSequence) return false;
        return ForEachChild(dbtag, end, [&](const Element& field) {
            std::string db;
            if (IsContext(field, 0) && TaggedString(field, end, db)) ordinal = db == "BL_ORD_ID";
            return true;
        });
    });
    return ordinal;
}

}  // namespace

bool DatabaseDeflines::Decode(const unsigned char* bytes, size_t size, std::vector<Defline>& out) {
    const unsigned char* end = bytes + size;
    Element set;
    if (!ReadElement(bytes, end, set) || set.identifier != kSequence) return false;
    // Cleared only once the outer set has been read. On a later failure out keeps the lines
    // decoded so far, including the failing one.
    out.clear();
    return ForEachChild(set, end, [&](const Element& line) {
        if (line.identifier != kSequence) return false;
        Defline d;
        // ids counts every seq-id in [1] while ordinal keeps the verdict on the last one, so one
        // id that is ordinal is needed (see the assignment after the fields).
        int ids = 0;
        bool ordinal = false;
        const bool read = ForEachChild(line, end, [&](const Element& field) {
            if (IsContext(field, 0)) return TaggedString(field, end, d.title);
            if (IsContext(field, 1)) {
                return ForEachChild(field, end, [&](const Element& list) {
                    if (list.identifier != kSequence) return false;
                    return ForEachChild(list, end, [&](const Element& seqId) {
                        ++ids;
                        ordinal = IsOrdinalId(seqId, end);
                        return true;
                    });
                });
            }
            return true;  // taxid, memberships, links, other-info
        });
        d.ordinalId = ids == 1 && ordinal;
        out.push_back(std::move(d));
        return read;
    });
}

DatabaseDeflines::DatabaseDeflines(const std::string& database) {
    std::vector<Defline> lines;
    for (const DatabaseVolume& v : DatabaseVolume::Open(database)) {
        const MappedFile headers(v.name + ".nhr");
        for (int64_t i = 0; i < v.Count(); ++i) {
            const uint32_t from = v.headerStart[static_cast<size_t>(i)];
            const uint32_t to = v.headerStart[static_cast<size_t>(i) + 1];
            // Checks that the offsets are in order and inside the file before the bytes are handed
            // to Decode.
            if (to < from || to > headers.Size() ||
                !Decode(headers.Data() + from, to - from, lines) || lines.empty()) {
                throw std::runtime_error("cannot read the definition lines of " + v.name);
            }
            // One sequence with a second definition line, or a non-ordinal id, turns this off for
            // the whole database.
            if (lines.size() != 1 || !lines.front().ordinalId) ordinalIdsOnly_ = false;
            // A multimap, because different sequences may share a title.
            byTitle_.emplace(lines.front().title, static_cast<int64_t>(titles_.size()));
            titles_.push_back(std::move(lines.front().title));
        }
    }
}

// Empty when no sequence has this title.
std::vector<int64_t> DatabaseDeflines::WithTitle(const std::string& title) const {
    std::vector<int64_t> out;
    const auto range = byTitle_.equal_range(title);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

}  // namespace pembrask::blastdb
