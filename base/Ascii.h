#pragma once

// ASCII character classes for the single-byte texts Pembrask reads (probe tables, reports,
// gene names): no locale may change what counts as a letter or a blank.

#include <string>
#include <string_view>

namespace pembrask {

constexpr bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsLetter(char c) {
    return IsLower(c) || IsUpper(c);
}
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsLetterOrDigit(char c) {
    return IsLetter(c) || IsDigit(c);
}
constexpr char ToUpper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ToLower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
// Blank as a probe table means it: a control byte or a space (bytes below 33).
constexpr bool IsBlank(char c) {
    return static_cast<unsigned char>(c) < 33;
}

// The text forms test the first character; an empty text is answered with false.
bool IsLetter(std::string_view text);
bool IsDigit(std::string_view text);
bool IsLetterOrDigit(std::string_view text);

// The text without its leading and trailing blank bytes.
std::string TrimBlanks(std::string_view text);
// The text with a to z upper-cased, every other byte as it is.
std::string UpperAscii(std::string_view text);
// True when the text holds nothing but blank bytes.
bool IsBlankText(std::string_view text);

}  // namespace pembrask
