#pragma once

#include <array>
#include <cstdint>

namespace blastall {

namespace detail {
inline constexpr std::array<int8_t, 256> kBlastnaCodes = [] {
    std::array<int8_t, 256> codes{};
    for (auto& c : codes) c = -1;
    codes['A'] = 0;
    codes['C'] = 1;
    codes['G'] = 2;
    codes['T'] = 3;
    return codes;
}();
}  // namespace detail

// A base in blastn's BLASTNA codes: A 0, C 1, G 2, T 3; -1 for any other letter. A table:
// the checker codes every base of the subject stretches it replays.
inline int BlastnaCode(char c) {
    return detail::kBlastnaCodes[static_cast<unsigned char>(c)];
}

}  // namespace blastall
