/*
 * String forms of the ASCII classes: the tests look only at the first byte, and the builders
 * return new strings.
 */
#include "base/Ascii.h"

namespace pembrask {

bool IsLetter(std::string_view text) {
    return !text.empty() && IsLetter(text.front());
}

bool IsDigit(std::string_view text) {
    return !text.empty() && IsDigit(text.front());
}

bool IsLetterOrDigit(std::string_view text) {
    return !text.empty() && IsLetterOrDigit(text.front());
}

std::string TrimBlanks(std::string_view text) {
    // An all-blank text stops the first loop at end, so the result is empty.
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToUpper(c);
    return out;
}

// An empty text has no non-blank byte, so it counts as blank.
bool IsBlankText(std::string_view text) {
    for (char c : text) {
        if (!IsBlank(c)) return false;
    }
    return true;
}

}  // namespace pembrask
