/*
 * Reads whole-text signed 32-bit decimals: IsDecimalText turns away text that strtoll would accept
 * only in part, then ParseInt32 checks the range.
 */
#include "base/Int32.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/Ascii.h"

namespace pembrask {

bool IsDecimalText(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // A lone sign or empty text has no digit and is refused.
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
    }
    return true;
}

bool ParseInt32(const std::string& text, int32_t& value) {
    if (!IsDecimalText(text)) return false;
    errno = 0;
    char* end = nullptr;
    // For example "2147483648" parses as 64-bit but exceeds INT32_MAX, so false is returned and
    // value is left unchanged.
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

}  // namespace pembrask
