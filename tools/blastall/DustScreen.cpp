#include "DustScreen.h"

#include <array>
#include <cstdint>
#include <vector>

#include "BlastnaCode.h"

namespace blastall {

namespace {

// DUST reads any letter other than C, G and T as A.
int Code(char c) {
    return BlastnaCode(c) < 0 ? 0 : BlastnaCode(c);
}

}  // namespace

bool DustScreen::MayMask(const std::string& sequence, int level, int window) {
    // CSymDustMasker's own guard on its parameters.
    if (level < 2 || level > 64) level = 20;
    if (window < 8 || window > 64) window = 64;
    if (sequence.size() < 4) return false;  // a candidate needs two triplets
    std::vector<int> triplets(sequence.size() - 2);
    for (size_t i = 0; i < triplets.size(); ++i) {
        triplets[i] =
            (Code(sequence[i]) << 4) | (Code(sequence[i + 1]) << 2) | Code(sequence[i + 2]);
    }
    const size_t longest = static_cast<size_t>(window - 2);
    for (size_t start = 0; start < triplets.size(); ++start) {
        std::array<uint32_t, 64> counts{};
        uint64_t score = 0;
        for (size_t length = 1; length <= longest && start + length <= triplets.size(); ++length) {
            // A triplet seen c times before adds c to the sum of c (c - 1) / 2.
            score += counts[static_cast<size_t>(triplets[start + length - 1])]++;
            if (length >= 2 && 10 * score > static_cast<uint64_t>(level) * (length - 1)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace blastall
