/*
 * Caches a program's version answer in a file whose first line is a key built from the program's
 * path, device, inode, size and modification time, and whose rest is the answer. CachedVersion
 * returns the stored answer when the key matches, otherwise calls ask() and stores a non-empty
 * result by writing a temporary file and renaming it over the cache.
 */
#include "VersionCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace blastall {

namespace {

// The program's identity as the file system sees it now; empty when it cannot be looked at.
std::string KeyOf(const std::string& program) {
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0) return "";
    std::ostringstream key;
    key << program << '\t' << info.st_dev << '\t' << info.st_ino << '\t' << info.st_size << '\t'
        << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
    return key.str();
}

}  // namespace

std::string CachedVersion(const std::string& program, const std::string& cacheFile,
                          const std::function<std::string()>& ask) {
    const std::string key = KeyOf(program);
    // A key holding a newline could not be stored as the file's first line, so such programs, and
    // those stat cannot see, always call ask().
    if (key.empty() || cacheFile.empty() || key.find('\n') != std::string::npos) return ask();
    {
        std::ifstream in(cacheFile, std::ios::binary);
        std::string storedKey;
        if (in && std::getline(in, storedKey) && storedKey == key) {
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    const std::string answer = ask();
    if (answer.empty()) return answer;
    // Written beside and renamed over, so that a reader sees the old file or the new one.
    const std::string folder = cacheFile.substr(0, cacheFile.rfind('/'));
    if (!folder.empty() && folder != cacheFile) {
        // Each ancestor folder is created in turn: "/a/b" tries "/", "/a" and then "/a/b";
        // failures, such as folders that already exist, are ignored.
        for (size_t at = 1; at != std::string::npos; at = folder.find('/', at + 1)) {
            ::mkdir(folder.substr(0, at).c_str(), 0700);
        }
        ::mkdir(folder.c_str(), 0700);
    }
    // The process id keeps concurrent runs from writing the same temporary file.
    const std::string temporary = cacheFile + "." + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << key << '\n' << answer;
        if (!out.flush()) {
            out.close();
            std::remove(temporary.c_str());
            return answer;
        }
    }
    if (std::rename(temporary.c_str(), cacheFile.c_str()) != 0) std::remove(temporary.c_str());
    return answer;
}

std::string DefaultVersionCacheFile() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/pembrask/blastn-version";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.cache/pembrask/blastn-version";
    return "";
}

}  // namespace blastall
