#pragma once

// The order in which the result tree lists genes: the word sort users know from the file
// lists of their desktop. Letters are alphabetical whatever their case, lower case first when
// two names differ only in case, symbols before digits before letters, and hyphens and
// apostrophes are ignored unless the names are otherwise equal.

#include <string>

namespace pembrask {

int WordSortCompare(const std::string& a, const std::string& b);
inline bool WordSortLess(const std::string& a, const std::string& b) {
    return WordSortCompare(a, b) < 0;
}

}  // namespace pembrask
