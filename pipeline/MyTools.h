#pragma once

// Small helpers shared by the report scanner and the acceptance rules: ASCII character
// classes (reports are single-byte text and no locale may change what counts as a letter)
// and signed 32-bit arithmetic that wraps on overflow instead of being undefined, so that
// any setting or coordinate a user can type gives a defined result.

#include <cstdint>
#include <string_view>

namespace pembrask {

constexpr bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsLetterOrDigit(char c) {
    return IsLetter(c) || IsDigit(c);
}

// The text forms test the first character. Callers hand a non-empty text; an empty one is
// answered with false rather than read past its end.
bool IsLetter(std::string_view text);
bool IsDigit(std::string_view text);
bool IsLetterOrDigit(std::string_view text);

// Two's-complement 32-bit arithmetic, as the rules' numbers are defined. Division truncates
// toward zero; the divisor must not be 0.
constexpr int32_t WrapI32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}
constexpr int32_t AddI32(int32_t a, int32_t b) {
    return WrapI32(int64_t{a} + b);
}
constexpr int32_t SubI32(int32_t a, int32_t b) {
    return WrapI32(int64_t{a} - b);
}
constexpr int32_t MulI32(int32_t a, int32_t b) {
    return WrapI32(int64_t{a} * b);
}
constexpr int32_t DivI32(int32_t a, int32_t b) {
    return WrapI32(int64_t{a} / b);
}

}  // namespace pembrask
