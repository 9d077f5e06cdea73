#pragma once

// The folder in which the window keeps the reports of its runs: "pembrask-reports-XXXXXX" in
// the temporary folder, which only this user may enter. It is held (an flock on the folder)
// for as long as its window uses it and removed when the window is done with it. A window
// that ended without removing it (killed, crashed) held it no longer: the next window finds
// such folders by their free lock and removes them.

#include <string>

namespace pembrask {

class ReportsFolder {
public:
    // Makes and holds a new folder in `temporaryFolder`.
    explicit ReportsFolder(const std::string& temporaryFolder);
    // Removes the folder with everything in it.
    ~ReportsFolder();
    ReportsFolder(const ReportsFolder&) = delete;
    ReportsFolder& operator=(const ReportsFolder&) = delete;

    bool Valid() const { return lock_ >= 0; }
    const std::string& Path() const { return path_; }
    // Why the folder could not be made.
    const std::string& Error() const { return error_; }

private:
    std::string path_;
    std::string error_;
    int lock_ = -1;
};

// Removes the reports folders of this user in `temporaryFolder` that no window holds.
// Returns how many went.
int RemoveAbandonedReportsFolders(const std::string& temporaryFolder);

}  // namespace pembrask
