#pragma once

// What became of a probe: the verdict of the rule that had the last word, and why.

#include <cstdint>
#include <string>

namespace pembrask {

enum class Verdict : uint8_t {
    FailedSpecificity = 0,
    FailedSensitivity = 1,
    Passed = 2,
    Failed = 3,  // the report could not be read, or (for a gene) no probe passed
    None = 4,    // nothing judged
};

// Why that rule rejected, or None when it accepted.
enum class Reason : uint8_t {
    Condition = 0,
    Score = 1,
    Length = 2,
    None = 3,
    // The first hit is another gene than the probe's own, with "First Hit Must Be The Gene"
    // on; it goes with FailedSensitivity: the probe's best target is not its gene.
    Target = 4,
    // The specificity rule's span test: an alignment elsewhere spans more bases than
    // "5' End Matches" allows. Shown, stored and counted as "Score", as it always was.
    Span = 5,
};

// The status text of a verdict and reason: "Failed Specificity: Score", "Passed", "" and so
// on. The tree, the results table and `explain` all show a probe's status in these words.
std::string StatusText(Verdict verdict, Reason reason);

}  // namespace pembrask
