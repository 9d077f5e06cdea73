/*
 * Parses .nin index files and resolves a database name to its volumes as blastn would. Open tries
 * each candidate path, prefers an alias to an index at the same path, and refuses aliases that
 * restrict sequences. It then parses every listed volume's index with offsets included.
 * FileSizeProblem checks the .nhr and .nsq sizes against the last offsets. OneVolume resolves a
 * one-volume alias to that volume's path.
 */
#include "blastdb/DatabaseVolume.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "blastdb/DatabaseIndexCursor.h"

namespace pembrask::blastdb {

namespace {

// Keeps the trailing slash so a name can be appended directly. A bare name gives an empty
// directory, that is the working directory.
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads size values in order; on failure out holds what was read and the rest stays zero.
bool ReadArray(DatabaseIndexCursor& cursor, std::vector<uint32_t>& out, size_t size) {
    out.resize(size);
    for (uint32_t& v : out) {
        if (!cursor.ReadUInt32(v)) {
            return false;
        }
    }
    return true;
}

// What an alias file (.nal) of the database at base says: the volumes it lists, each as a
// path (a relative one taken beside the alias), and whether it restricts them to some of
// their sequences (an OID, GI, sequence id or taxonomy list).
struct Alias {
    std::vector<std::string> volumes;
    bool restricted = false;
};

// Lines with any other key are ignored. Volume names are taken as written, relative ones beside
// the alias, without searching $BLASTDB.
Alias ReadAlias(const std::string& base, const std::string& bytes) {
    Alias alias;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, name;
        words >> key;
        if (key == "DBLIST") {
            while (words >> name) {
                alias.volumes.push_back(name[0] == '/' ? name : DirectoryOf(base) + name);
            }
        } else if (key == "OIDLIST" || key == "GILIST" || key == "SEQIDLIST" ||
                   key == "TAXIDLIST") {
            alias.restricted = true;
        }
    }
    return alias;
}

}  // namespace

// The fields come in this order: version, type, volume (format 5), title, LMDB file (format 5),
// date, sequence count, total letters, then longest and three offset arrays.
bool DatabaseIndex::Parse(const std::string& bytes, Extent extent, DatabaseIndex& index) {
    DatabaseIndexCursor cursor(bytes);
    if (!cursor.ReadUInt32(index.version) || (index.version != 4 && index.version != 5) ||
        !cursor.ReadUInt32(index.type)) {
        return false;
    }
    const bool format5 = index.version == 5;
    if (format5 && !cursor.ReadUInt32(index.volume)) {
        return false;
    }
    if (!cursor.ReadText(index.title) || (format5 && !cursor.ReadText(index.lmdbFile)) ||
        !cursor.ReadText(index.date)) {
        return false;
    }
    if (!cursor.ReadUInt32(index.sequences) || !cursor.ReadUInt64LittleEndian(index.letters)) {
        return false;
    }
    if (extent == Extent::kHeader) {
        return true;
    }
    // Widened before adding one, so a count of 2^32 - 1 does not wrap to zero.
    const size_t n = size_t{index.sequences} + 1;
    return cursor.ReadUInt32(index.longest) && ReadArray(cursor, index.headerStart, n) &&
           ReadArray(cursor, index.sequenceStart, n) && ReadArray(cursor, index.ambiguityStart, n);
}

bool DatabaseVolume::Parse(const std::string& bytes, DatabaseVolume& volume) {
    // Type 0 marks nucleotides.
    return DatabaseIndex::Parse(bytes, Extent::kOffsets, volume) && volume.type == 0;
}

// The last offset of each array is the size its file must have; a smaller file is reported as cut
// short, a larger one as belonging to another index.
std::string DatabaseVolume::FileSizeProblem() const {
    const std::pair<const char*, uint32_t> files[] = {
        {".nhr", headerStart.empty() ? 0 : headerStart.back()},
        {".nsq", sequenceStart.empty() ? 0 : sequenceStart.back()},
    };
    for (const auto& [extension, expected] : files) {
        const std::string path = name + extension;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            return path + " cannot be read (" + std::strerror(errno) + ")";
        }
        if (static_cast<uint64_t>(info.st_size) != expected) {
            return path + " has " + std::to_string(info.st_size) + " bytes where its index " +
                   name + ".nin says " + std::to_string(expected) +
                   (static_cast<uint64_t>(info.st_size) < expected ? ": it was cut short"
                                                                   : ": it is not the index's");
        }
    }
    return "";
}

std::vector<DatabaseVolume> DatabaseVolume::Open(const std::string& database) {
    std::vector<std::string> names;
    std::string bytes;
    // An alias comes first, as BLAST+ takes it first when both are there (makedb's alias
    // beside the volumes of an older database, for a moment, while it replaces them).
    for (const std::string& base : DatabaseCandidates(database)) {
        // The first candidate path with either file wins; later $BLASTDB folders are not tried.
        if (ReadDatabaseFile(base + ".nal", bytes)) {
            const Alias alias = ReadAlias(base, bytes);
            if (alias.restricted) {
                throw std::runtime_error("database " + database +
                                         " restricts its sequences; not supported");
            }
            names = alias.volumes;
            break;
        }
        if (ReadDatabaseFile(base + ".nin", bytes)) {
            names.push_back(base);
            break;
        }
    }
    if (names.empty()) throw std::runtime_error("cannot read database " + database);

    std::vector<DatabaseVolume> volumes;
    for (const std::string& name : names) {
        if (!ReadDatabaseFile(name + ".nin", bytes)) {
            throw std::runtime_error("cannot read database volume " + name);
        }
        DatabaseVolume v;
        if (!Parse(bytes, v)) {
            throw std::runtime_error(name +
                                     " is not the index of a nucleotide database of format "
                                     "4 or 5");
        }
        // Set after Parse succeeds, so a volume that fails never carries a name.
        v.name = name;
        volumes.push_back(std::move(v));
    }
    return volumes;
}

// Returns the database unchanged when the first candidate found is an index, a restricting alias,
// an alias with other than one volume, or an alias whose one volume has no readable .nin.
std::string DatabaseVolume::OneVolume(const std::string& database) {
    std::string bytes;
    for (const std::string& base : DatabaseCandidates(database)) {
        if (!ReadDatabaseFile(base + ".nal", bytes)) {
            if (ReadDatabaseFile(base + ".nin", bytes)) return database;
            continue;
        }
        const Alias alias = ReadAlias(base, bytes);
        if (alias.restricted || alias.volumes.size() != 1) return database;
        return ReadDatabaseFile(alias.volumes.front() + ".nin", bytes) ? alias.volumes.front()
                                                                        : database;
    }
    return database;
}

}  // namespace pembrask::blastdb
