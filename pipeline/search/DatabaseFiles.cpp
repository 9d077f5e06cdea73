/*
 * Collects the files BLAST reads for a database once, at construction: the alias if it exists,
 * then each volume's .nin, .nhr and .nsq. Identity later turns their device, inode, size and
 * modification time into one fingerprint.
 */
#include "pipeline/search/DatabaseFiles.h"

#include <sys/stat.h>

#include <exception>

#include "base/Fingerprint.h"
#include "blastdb/DatabaseVolume.h"

namespace pembrask {

DatabaseFiles::DatabaseFiles(const std::string& database) {
    try {
        const std::vector<blastdb::DatabaseVolume> volumes =
            blastdb::DatabaseVolume::Open(database);
        // The alias, when there is one, is what makedb replaces in one step.
        struct stat info {};
        if (::stat((database + ".nal").c_str(), &info) == 0) files_.push_back(database + ".nal");
        for (const blastdb::DatabaseVolume& volume : volumes) {
            for (const char* extension : {".nin", ".nhr", ".nsq"}) {
                files_.push_back(volume.name + extension);
            }
        }
    } catch (const std::exception&) {
        // An exception while listing leaves no files rather than a partial list, so Identity
        // returns "" instead of a fingerprint of some of the files.
        files_.clear();
    }
}

std::string DatabaseFiles::Identity() const {
    if (files_.empty()) return "";
    std::string text;
    for (const std::string& file : files_) {
        struct stat info {};
        text += file;
        if (::stat(file.c_str(), &info) != 0) {
            // A missing file still adds its name, so its going changes the fingerprint.
            text += " gone\n";
            continue;
        }
        text += ' ' + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ' ' +
                std::to_string(info.st_size) + ' ' + std::to_string(info.st_mtim.tv_sec) + '.' +
                std::to_string(info.st_mtim.tv_nsec) + '\n';
    }
    return Fingerprint(text);
}

}  // namespace pembrask
