/*
 * Builds the texts that the RunView labels and status bar show during preparation and the run, and
 * the search rate that feeds the rate label.
 */
#include "pipeline/RunTexts.h"

#include <cstdio>

namespace pembrask {

std::string PhaseTitle(RunPhase phase) {
    // Every phase except Searching is titled "Preparing Data".
    return phase == RunPhase::Searching ? "Number of Input to Blast" : "Preparing Data";
}

std::string PhaseDetail(RunPhase phase) {
    switch (phase) {
        case RunPhase::Reading:
            return "[WAIT]";
        case RunPhase::Hashing:
            return "[HASHING]";
        case RunPhase::Treeing:
            return "[TREEING]";
        case RunPhase::Prepared:
            return "[DONE]";
        case RunPhase::Searching:
            break;
    }
    // Searching has no detail text of its own; PassText fills that label.
    return "";
}

std::string LoopText(int32_t loop) {
    return "Loop " + std::to_string(loop);
}

std::string PassText(const PassProgress& progress) {
    char text[64];
    // Shows how many probes of the pass are left. For example, passSize 120 with 103 dispatched
    // gives "[17/120]".
    std::snprintf(text, sizeof text, "[%d/%d]", progress.passSize - progress.dispatched,
                  progress.passSize);
    return text;
}

std::string RateText(double probesPerSecond) {
    char text[64];
    // %f follows the locale's decimal point, which the user expects.
    std::snprintf(text, sizeof text, "%.2f blast/s", probesPerSecond);
    return text;
}

std::string CountsText(int32_t passedGenes, int32_t failedGenes) {
    char text[64];
    std::snprintf(text, sizeof text, "Passed: %d Failed: %d", passedGenes, failedGenes);
    return text;
}

double RateOf(int64_t milliseconds, int32_t probes) {
    // Adding 1 ms avoids a division by zero. For example, 4 probes in 999 ms give 4 / 1.0 = 4.00.
    return probes / (static_cast<double>(milliseconds + 1) / 1000.0);
}

}  // namespace pembrask
