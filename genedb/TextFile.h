#pragma once

// Whole text files that may be gzip-compressed: genomes and annotations are often kept packed.

#include <string>

namespace pembrask::genedb {

// Reads the whole file, unpacking it when it is gzip-compressed (a plain file is read as it
// is). False on failure, with the user's message in error ("Cannot open file "<full path>".
// <system text>." or the damage zlib found).
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

}  // namespace pembrask::genedb
