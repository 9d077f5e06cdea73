/*
 * Turns a BLAST database name into the offset tables of its volumes. open resolves the name to one
 * .nin, or to the DBLIST entries of a .nal alias. parse then reads each volume's index into a
 * DatabaseVolume, whose three arrays line up sequence by sequence.
 */
#include "DatabaseVolume.h"

#include <sstream>
#include <stdexcept>

#include "DatabaseIndexCursor.h"

namespace blastall {

namespace {

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // Keeps the trailing slash so an alias entry appends directly. With no slash, names resolve
    // against the working folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readArray(DatabaseIndexCursor& c, std::vector<uint32_t>& out, size_t size) {
    out.resize(size);
    for (uint32_t& v : out)
        if (!c.uint32(v)) return false;
    return true;
}

}  // namespace

bool DatabaseVolume::parse(const std::string& bytes, DatabaseVolume& v) {
    DatabaseIndexCursor c(bytes);
    uint32_t version = 0, type = 0, volume = 0, sequences = 0, longest = 0;
    std::string text;
    // Both version and type must be present before either is judged. Type 0 is required, the
    // nucleotide kind that open's error message names.
    if (!c.uint32(version) || !c.uint32(type) || (version != 4 && version != 5) || type != 0)
        return false;
    if (version == 5 && !c.uint32(volume)) return false;
    // Title, the LMDB file name (format 5) and the date.
    if (!c.text(text) || (version == 5 && !c.text(text)) || !c.text(text)) return false;
    // letters is kept. The longest length is read only to move past it. The header, sequence and
    // ambiguity offsets follow in that order, each sequences + 1 long.
    if (!c.uint32(sequences) || !c.uint64LittleEndian(v.letters) || !c.uint32(longest))
        return false;
    const size_t n = size_t{sequences} + 1;
    return readArray(c, v.headerStart, n) && readArray(c, v.sequenceStart, n) &&
           readArray(c, v.ambiguityStart, n);
}

std::vector<DatabaseVolume> DatabaseVolume::open(const std::string& database) {
    std::vector<std::string> names;
    std::string bytes;
    // Stops at the first candidate with a .nin or, at the same place, a .nal.
    for (const std::string& base : databaseCandidates(database)) {
        if (readDatabaseFile(base + ".nin", bytes)) {
            names.push_back(base);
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
                        names.push_back(name[0] == '/' ? name : directoryOf(base) + name);
                else if (key == "OIDLIST" || key == "GILIST" || key == "SEQIDLIST" ||
                         key == "TAXIDLIST")
                    throw std::runtime_error("database " + database +
                                             " restricts its sequences; not supported");
            }
            break;
        }
    }
    if (names.empty()) throw std::runtime_error("cannot read database " + database);

    std::vector<DatabaseVolume> volumes;
    for (const std::string& name : names) {
        if (!readDatabaseFile(name + ".nin", bytes))
            throw std::runtime_error("cannot read database volume " + name);
        DatabaseVolume v;
        if (!parse(bytes, v))
            throw std::runtime_error(name +
                                     " is not the index of a nucleotide database of format "
                                     "4 or 5");
        // name is set only after a successful parse, since parse does not touch it.
        v.name = name;
        volumes.push_back(std::move(v));
    }
    return volumes;
}

}  // namespace blastall
