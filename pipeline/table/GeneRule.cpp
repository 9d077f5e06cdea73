#include "pipeline/table/GeneRule.h"

namespace pembrask {

namespace {

// A probe's table line as an output line: with the summary column when "Summary" is on
// (empty for a gene that failed), and always ending in CR LF, also a table's last line that
// had no line end, and one that ended in LF alone.
std::string ProbeLine(const ProbeText& text, bool summary, bool withHitSummary) {
    std::string line(text.tableLine);
    if (summary) {
        line += '\t';
        if (withHitSummary) line += text.hitSummary;
    }
    return line + "\r\n";
}

}  // namespace

GeneStep JudgeGeneProbe(const GeneState& gene, bool probePassed, const GeneRule& rule,
                        const ProbeText* text) {
    GeneStep step;
    step.genePassed = probePassed && !gene.passed;
    step.geneFailed = !probePassed && !gene.passed && gene.probesLeft == 1;
    step.after.passed = gene.passed || probePassed;
    step.after.probesLeft = probePassed && !rule.findAllProbes ? 0 : gene.probesLeft - 1;
    if (probePassed) {
        step.line = OutputLine::Passed;
        if (text) step.text = ProbeLine(*text, rule.summary, true);
    } else if (step.geneFailed) {
        // With the hit summary on, a failed gene is listed among the passed probes with an
        // empty summary column; else it is named in the failed-gene file.
        step.line = rule.summary ? OutputLine::Passed : OutputLine::Failed;
        if (text) {
            step.text =
                rule.summary ? ProbeLine(*text, true, false) : std::string(text->gene) + "\r\n";
        }
    }
    return step;
}

}  // namespace pembrask
