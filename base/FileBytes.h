#pragma once

// Whole files in and out, with the system's error left in errno on failure.

#include <string>

namespace pembrask {

// Reads the whole file into bytes (replacing its content). False when it cannot be opened or
// read; errno tells why.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Creates or empties the file and writes bytes to it. False on failure; errno tells why.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace pembrask
