#pragma once

#include <string>

#include "FastPathChecker.h"
#include "LegacyOptions.h"

namespace blastall {

// Whether a legacy search may take the fast path (one concatenated blastn search, then the
// flagged queries searched alone). FastPathChecker's argument rests on the source of BLAST+
// 2.12.0 and on inequalities between constants that follow from the options, and the
// statistics the fast path computes for its reports are those of the legacy scores and gap
// costs; this is where all three are checked, before any search.
class FastPathGuard {
public:
    // Empty when the fast path is valid for this blastn (the text `blastn -version` printed)
    // and these options; otherwise the reason it is not.
    static std::string Refusal(const std::string& blastnVersion, const LegacyOptions& options);

    // The checker's settings for the options (meaningful only when Refusal() is empty).
    static FastPathSearch SearchFor(const LegacyOptions& options);
};

}  // namespace blastall
