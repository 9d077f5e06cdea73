#pragma once

// Signed 32-bit numbers as the settings and the acceptance rules define them: read from text
// only when the whole text is one, and added or multiplied with two's-complement wrapping
// instead of undefined overflow, so that any setting or coordinate a user can type gives a
// defined result.

#include <cstdint>
#include <string>

namespace pembrask {

// An optional sign and at least one decimal digit, nothing else.
bool IsDecimalText(const std::string& text);

// Reads a whole signed 32-bit decimal integer. Returns false when the text is not one, or
// when the number does not fit.
bool ParseInt32(const std::string& text, int32_t& value);

// Division truncates toward zero; the divisor must not be 0.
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
