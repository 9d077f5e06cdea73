/*
 * Text forms of the ASCII character tests: each checks only the first character and answers false
 * for empty text.
 */
#include "pipeline/MyTools.h"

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

}  // namespace pembrask
