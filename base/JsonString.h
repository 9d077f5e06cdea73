#pragma once

#include <string>

namespace pembrask {

// A JSON string for single-byte text: control characters escaped, bytes above 127 taken as
// Latin-1, so the output is valid UTF-8 whatever the report held.
std::string JsonString(const std::string& text);

}  // namespace pembrask
