/*
 * Turns a verdict and its reason into the status words the tree, the results table and `explain`
 * show. The verdict picks the text, and only the two failed verdicts append the reason's word;
 * Verdict::None, or a value no case names, gives "".
 */
#include "pipeline/judging/Verdict.h"

namespace pembrask {

std::string StatusText(Verdict verdict, Reason reason) {
    const char* reasonWord = "";
    switch (reason) {
        case Reason::Condition:
            reasonWord = "Condition";
            break;
        case Reason::Score:
        // Span has no word of its own, so a span failure reads "Failed Specificity: Score".
        case Reason::Span:
            reasonWord = "Score";
            break;
        case Reason::Length:
            reasonWord = "Length";
            break;
        case Reason::Target:
            reasonWord = "Target";
            break;
        case Reason::None:
            break;
    }
    switch (verdict) {
        case Verdict::FailedSpecificity:
            return std::string("Failed Specificity: ") + reasonWord;
        case Verdict::FailedSensitivity:
            return std::string("Failed Sensitivity: ") + reasonWord;
        case Verdict::Passed:
            return "Passed";
        case Verdict::Failed:
            return "Failed";
        case Verdict::None:
            break;
    }
    return "";
}

}  // namespace pembrask
