#pragma once

#include <functional>
#include <string>

namespace blastall {

// What `blastn -version` printed, kept between runs of this program: starting blastn only to
// ask its version costs about a tenth of a second, as much as a small search, and a run makes
// hundreds of searches. The answer is kept in cacheFile under a key made of the program's
// path, device, inode, size and modification time, so that a blastn replaced or upgraded in
// place is asked again. ask() runs the program; its answer is kept only when not empty. A
// cache file that cannot be read or written costs only the time: ask() is then called.
std::string CachedVersion(const std::string& program, const std::string& cacheFile,
                          const std::function<std::string()>& ask);

// Where CachedVersion keeps its answers: $XDG_CACHE_HOME/pembrask/blastn-version, else
// $HOME/.cache/pembrask/blastn-version; empty when neither is set.
std::string DefaultVersionCacheFile();

}  // namespace blastall
