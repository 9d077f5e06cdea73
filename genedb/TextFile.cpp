#include "genedb/TextFile.h"

#include <zlib.h>

#include <cerrno>

#include "base/Errors.h"

namespace pembrask::genedb {

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    // zlib reads a file without the gzip magic as plain bytes, so one path serves both.
    errno = 0;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        error = DisplayMessage(CannotOpenFile(path, errno ? errno : ENOMEM).what());
        return false;
    }
    gzbuffer(file, 1 << 17);
    text.clear();
    static constexpr unsigned kChunk = 1 << 16;
    std::string chunk(kChunk, '\0');
    for (;;) {
        const int got = gzread(file, chunk.data(), kChunk);
        if (got > 0) {
            text.append(chunk.data(), static_cast<size_t>(got));
            continue;
        }
        // The end of a stream cut short (a broken download) reads as the end of the file;
        // only gzerror tells them apart.
        int code = Z_OK;
        const char* message = gzerror(file, &code);
        if (got == 0 && (code == Z_OK || code == Z_STREAM_END)) break;
        // A directory opens but cannot be read: the system's own text says why.
        if (code == Z_ERRNO) {
            error = DisplayMessage(CannotOpenFile(path, errno).what());
        } else {
            // zlib names the file before its message; the error names it once, in full.
            std::string detail = message;
            if (detail.compare(0, path.size() + 2, path + ": ") == 0) {
                detail.erase(0, path.size() + 2);
            }
            error = DisplayMessage("Cannot read file \"" + FullPath(path) + "\": " + detail);
        }
        gzclose(file);
        return false;
    }
    gzclose(file);
    return true;
}

}  // namespace pembrask::genedb
