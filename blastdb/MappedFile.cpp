/*
 * Maps a whole file read-only for the object's lifetime. The descriptor is closed once the mapping
 * exists, since a mapping stays valid without it. An empty file is not mapped, because mmap
 * rejects a zero length.
 */
#include "blastdb/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace pembrask::blastdb {

MappedFile::MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + path);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot read " + path);
    }
    size_ = static_cast<size_t>(st.st_size);
    if (size_ > 0) {
        void* map = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            ::close(fd);
            throw std::runtime_error("cannot map " + path);
        }
        mapping_ = map;
        data_ = static_cast<const unsigned char*>(map);
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    // Unmaps only when a mapping was made, so an empty file needs nothing here.
    if (mapping_) munmap(mapping_, size_);
}

}  // namespace pembrask::blastdb
