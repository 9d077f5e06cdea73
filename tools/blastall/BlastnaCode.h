#pragma once

namespace blastall {

// A base in blastn's BLASTNA codes: A 0, C 1, G 2, T 3; -1 for any other letter.
inline int BlastnaCode(char c) {
    switch (c) {
        case 'A':
            return 0;
        case 'C':
            return 1;
        case 'G':
            return 2;
        case 'T':
            return 3;
        default:
            return -1;
    }
}

}  // namespace blastall
