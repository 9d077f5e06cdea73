#include "base/WordSort.h"

#include "base/Ascii.h"

namespace pembrask {

namespace {

bool Ignorable(unsigned char c) {
    return c == '-' || c == '\'';
}

// Primary weight: symbols (in byte order) before digits before letters, case folded.
int Weight(unsigned char c) {
    c = static_cast<unsigned char>(ToLower(static_cast<char>(c)));
    if (IsLower(static_cast<char>(c))) return 0x300 + c;
    if (IsDigit(static_cast<char>(c))) return 0x200 + c;
    return 0x100 + c;
}

// Compares the two texts with the hyphens and apostrophes left out, by the given weight.
template <typename WeightOf>
int CompareSkipping(const std::string& a, const std::string& b, WeightOf weight) {
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && Ignorable(a[i])) ++i;
        while (j < b.size() && Ignorable(b[j])) ++j;
        if (i == a.size() || j == b.size()) break;
        const int wa = weight(static_cast<unsigned char>(a[i]));
        const int wb = weight(static_cast<unsigned char>(b[j]));
        if (wa != wb) return wa < wb ? -1 : 1;
        ++i;
        ++j;
    }
    const bool aDone = i == a.size(), bDone = j == b.size();
    if (aDone && bDone) return 0;
    return aDone ? -1 : 1;
}

}  // namespace

int WordSortCompare(const std::string& a, const std::string& b) {
    if (int c = CompareSkipping(a, b, Weight)) return c;
    // Same letters: the first difference in case decides, lower case first.
    if (int c = CompareSkipping(
            a, b, [](unsigned char ch) { return IsLower(static_cast<char>(ch)) ? 0 : 1; })) {
        return c;
    }
    // Equal but for hyphens and apostrophes: the name with fewer of them comes first, then the
    // bytes decide.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

}  // namespace pembrask
