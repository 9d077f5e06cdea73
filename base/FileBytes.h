#pragma once

// Whole files in and out, with the system's error left in errno on failure.

#include <string>

namespace pembrask {

// Reads the whole file into bytes (replacing its content). False when it cannot be opened or
// read; errno tells why. A device or a pipe, which may never end, is not read (EINVAL).
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Why a path cannot be read as a file although it exists: "it is a device, not a file", "it
// is a pipe, not a file"; empty for a file, a folder or a path that does not exist.
std::string StreamProblem(const std::string& path);

// Creates or empties the file and writes bytes to it. False on failure; errno tells why.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// Writes bytes to a new "<path>.part", flushed to the disk, and renames it over path, so
// that a failure (a full disk) leaves the file as it was and no part of the new one behind.
// The new file keeps the old one's permissions (and its owner and group, where this user may
// give them).
// False on failure; errno tells why.
bool ReplaceFileBytes(const std::string& path, const std::string& bytes);

// The folder for temporary files: $TMPDIR when it names a folder, else /tmp (a TMPDIR that is
// missing or no folder is passed over rather than failing every temporary file).
std::string TemporaryFolder();

}  // namespace pembrask
