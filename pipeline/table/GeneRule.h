#pragma once

// The gene rule: what one judged probe means for its gene. A gene's probes are judged one at
// a time, in the order a run tries them. The gene ends at its first passed probe, unless
// "Find All Possible Probes" is on, when every probe of it is judged; it fails when its last probe
// fails and none before it passed. Each passed probe adds its table line to the passed-probe
// file; a failed gene adds its name to the failed-gene file, or, with the hit summary on, its
// last probe's line with an empty summary column to the passed-probe file.
//
// A pure step: a run's recorder, a run judged again, the setting sweep and the report's
// tuning curves all go through it, so that they cannot disagree about a gene.

#include <cstdint>
#include <string>
#include <string_view>

namespace pembrask {

// Which output file a recorded probe adds a line to.
enum class OutputLine { None, Passed, Failed };

// How far a gene has come.
struct GeneState {
    bool passed = false;      // some probe of it has passed
    int32_t probesLeft = 0;   // probes still to judge, the next one included; 0 once it ended
    bool Done() const { return probesLeft == 0; }
};

// The settings the rule depends on.
struct GeneRule {
    bool findAllProbes = false;  // "Find All Possible Probes": a passed gene goes on to its next probe
    bool summary = false;       // "Summary": passed-probe lines carry the hit summary column
};

// What an output line is made of: the probe's table line without its line end, its hit
// summary, and its gene's name.
struct ProbeText {
    std::string_view tableLine;
    std::string_view hitSummary;
    std::string_view gene;
};

// What one judged probe does.
struct GeneStep {
    GeneState after;                     // the gene once the probe is judged
    OutputLine line = OutputLine::None;  // the file the probe adds a line to, if any
    std::string text;                    // that line with its CR LF, when text was given
    bool genePassed = false;             // the gene's first passed probe
    bool geneFailed = false;             // the gene's last probe failed, and none passed
};

// The step of a gene that is not done: its next probe judged passed or failed. text, when
// given, makes the line the step adds; without it (a sweep writes nothing) only which file
// gets one is said.
GeneStep JudgeGeneProbe(const GeneState& gene, bool probePassed, const GeneRule& rule,
                        const ProbeText* text = nullptr);

}  // namespace pembrask
