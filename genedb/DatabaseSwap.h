#pragma once

// How makedb puts a database in place so that a search reads the old one or the new one,
// never a mixture of both. BLAST reads a database NAME as the alias NAME.nal when there is one
// (before NAME.nin). makeblastdb writes the new volume into a build folder of its own beside
// it, ".NAME.makedb-XXXXXX"; once it has succeeded, NAME.nal is written anew to list that
// folder's volume and renamed over the old alias, which is one atomic step. Then the files of
// the old database go: its volume files beside the alias (a database made before makedb
// worked so) and the folders of earlier builds. A search that already opened the old files
// reads them to its end; one that opens them after they went fails, and is searched again.
//
// Each build folder is locked (flock) for as long as its makedb runs, so that a makedb killed
// half way leaves a folder that the next makedb in that folder finds unlocked and removes.

#include <string>

namespace pembrask::genedb {

// A folder for makeblastdb to build the database `name` in, inside `folder`: made, and locked
// until Abandon or PutInPlace. Throws nothing; Valid() says whether it could be made.
class DatabaseBuild {
public:
    DatabaseBuild(const std::string& folder, const std::string& name);
    DatabaseBuild(const DatabaseBuild&) = delete;
    DatabaseBuild& operator=(const DatabaseBuild&) = delete;
    // Removes the build folder unless it was put in place.
    ~DatabaseBuild();

    bool Valid() const { return lock_ >= 0; }
    // Why the folder could not be made.
    const std::string& Error() const { return error_; }
    // The build folder's path.
    const std::string& Path() const { return path_; }

    // Makes the built volume the database NAME in one step (the alias renamed over the old
    // one), then removes the old database's files and the folders of earlier builds. False
    // with the reason in error; the old database is then as it was.
    bool PutInPlace(std::string& error);

private:
    std::string folder_;
    std::string name_;
    std::string path_;
    std::string error_;
    int lock_ = -1;
    bool placed_ = false;
};

// Removes the build folders in `folder` that no makedb holds any more (killed half way) and
// that no alias lists. Returns how many went.
int RemoveAbandonedBuilds(const std::string& folder);

// Removes the build folders this process holds now, for a makedb that is ended by a signal.
// Safe from a thread of its own while another builds.
void RemoveBuildsOfThisProcess();

}  // namespace pembrask::genedb
