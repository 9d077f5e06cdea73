/*
 * Builds a node's status text from verdict and reason codes; only the two failed-rule verdicts
 * append the reason word.
 */
#include "pipeline/NodeMark.h"

namespace pembrask {

std::string NodeStatusText(uint8_t verdict, uint8_t reason) {
    static const char* const kReasons[] = {"Condition", "Score", "Length", ""};
    // A reason code above None gives an empty word instead of reading past kReasons.
    const char* reasonWord = reason <= Reason::None ? kReasons[reason] : "";
    switch (verdict) {
        case Verdict::FailedSpecificity:
            return std::string("Failed Specificity: ") + reasonWord;
        case Verdict::FailedSensitivity:
            return std::string("Failed Sensitivity: ") + reasonWord;
        case Verdict::Passed:
            return "Passed";
        case Verdict::Failed:
            return "Failed";
        default:
            return "";
    }
}

}  // namespace pembrask
