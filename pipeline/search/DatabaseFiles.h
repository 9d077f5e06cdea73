#pragma once

// What a database is, as far as a run must know that it stays the same: the files BLAST reads
// for it (an alias and each volume's index, definition lines and bases) and, for each, its
// inode, size and time of change. A database made again (by makedb or makeblastdb), or a
// file of it replaced, has another identity, also when its path is the same.

#include <string>
#include <vector>

namespace pembrask {

class DatabaseFiles {
public:
    // Lists the files of the database at that path (as blastn -db takes it, from this
    // process's folder). A database that cannot be read here lists no files.
    explicit DatabaseFiles(const std::string& database);

    // The identity of those files now: 16 hex digits, or "" when no file was listed. It
    // changes when a file is replaced, written to, or goes.
    std::string Identity() const;

    const std::vector<std::string>& Files() const { return files_; }

private:
    std::vector<std::string> files_;
};

}  // namespace pembrask
