#pragma once

// A short fingerprint of bytes, to tell whether a file or a text is still the one it was.

#include <string>
#include <string_view>

namespace pembrask {

// 64-bit FNV-1a of the bytes, as 16 hex digits.
std::string Fingerprint(std::string_view bytes);

}  // namespace pembrask
