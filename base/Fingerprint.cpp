/*
 * Hashes bytes with 64-bit FNV-1a, starting from its offset basis and multiplying by its prime per
 * byte, into fixed 16-digit lowercase hex.
 */
#include "base/Fingerprint.h"

#include <cstdint>
#include <cstdio>

namespace pembrask {

std::string Fingerprint(std::string_view bytes) {
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    char text[17];
    // The zero padding keeps every fingerprint 16 digits long, which fits text[17] exactly with
    // its terminator.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace pembrask
