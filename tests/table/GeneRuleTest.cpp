/*
 * Checks JudgeGeneProbe, which takes a gene's state, one probe's verdict and the rule, and gives
 * the kind of output line, its text, the gene's next state, and whether the gene passed or failed
 * on this step. The first test holds single steps against a table of cases and repeats each one
 * without the probe texts. The second feeds each step's state back in, as a run does, until the
 * gene is done, and checks that every gene counts once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/table/GeneRule.h"

using namespace pembrask;

namespace {

// The probe's table line, its summary and its gene's name. A passed line is the table line, with a
// tab and the summary added when Summary is on; a failed line is the name. Each line ends in CR
// LF.
const ProbeText kText{"7\tdnaA\t70\tACGTACGT", "dnaA chromosomal replication initiator", "dnaA"};

struct Case {
    const char* what;
    GeneRule rule;     // Get All Probes, Summary
    GeneState before;  // passed, probes left
    bool probePassed;
    // What the step gives.
    OutputLine line;
    const char* text;
    GeneState after;
    // True only on the step a gene passes for the first time; a later pass still writes a line but
    // gives no new passed gene.
    bool genePassed;
    // True only when the last probe of a gene that never passed fails.
    bool geneFailed;
};

TEST(GeneRule, OneProbeJudged) {
    // With Get All Probes off, a pass empties the gene at once (3 probes left become 0); with it
    // on, the count drops by one (3 become 2). With Summary on, a gene whose last probe fails
    // still writes that probe's line with an empty summary column, and counts as failed.
    const Case cases[] = {
        {"a pass ends the gene", {false, false}, {false, 3}, true,
         OutputLine::Passed, "7\tdnaA\t70\tACGTACGT\r\n", {true, 0}, true, false},
        {"a pass with the summary", {false, true}, {false, 3}, true, OutputLine::Passed,
         "7\tdnaA\t70\tACGTACGT\tdnaA chromosomal replication initiator\r\n", {true, 0}, true,
         false},
        {"a pass, Get All Probes on: the gene goes on", {true, false}, {false, 3}, true,
         OutputLine::Passed, "7\tdnaA\t70\tACGTACGT\r\n", {true, 2}, true, false},
        {"a second pass is no new passed gene", {true, true}, {true, 2}, true, OutputLine::Passed,
         "7\tdnaA\t70\tACGTACGT\tdnaA chromosomal replication initiator\r\n", {true, 1}, false,
         false},
        {"a pass on the last probe", {true, false}, {false, 1}, true, OutputLine::Passed,
         "7\tdnaA\t70\tACGTACGT\r\n", {true, 0}, true, false},
        {"a failure with probes left adds no line", {false, false}, {false, 3}, false,
         OutputLine::None, "", {false, 2}, false, false},
        {"the last probe fails: the gene is named", {false, false}, {false, 1}, false,
         OutputLine::Failed, "dnaA\r\n", {false, 0}, false, true},
        {"the last probe fails, Get All Probes on", {true, false}, {false, 1}, false,
         OutputLine::Failed, "dnaA\r\n", {false, 0}, false, true},
        {"the last probe fails with the summary: its line, the column empty", {false, true},
         {false, 1}, false, OutputLine::Passed, "7\tdnaA\t70\tACGTACGT\t\r\n", {false, 0}, false,
         true},
        {"the last probe of a passed gene fails", {true, true}, {true, 1}, false, OutputLine::None,
         "", {true, 0}, false, false},
        {"a passed gene's probe fails with probes left", {true, false}, {true, 3}, false,
         OutputLine::None, "", {true, 2}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GeneStep step = JudgeGeneProbe(c.before, c.probePassed, c.rule, &kText);
        EXPECT_EQ(step.line, c.line);
        EXPECT_EQ(step.text, c.text);
        EXPECT_EQ(step.after.passed, c.after.passed);
        EXPECT_EQ(step.after.probesLeft, c.after.probesLeft);
        // Done is true exactly when no probe is left.
        EXPECT_EQ(step.after.Done(), c.after.probesLeft == 0);
        EXPECT_EQ(step.genePassed, c.genePassed);
        EXPECT_EQ(step.geneFailed, c.geneFailed);
        // Without the texts the step is the same but for the line's text.
        const GeneStep bare = JudgeGeneProbe(c.before, c.probePassed, c.rule);
        EXPECT_EQ(bare.line, c.line);
        EXPECT_EQ(bare.text, "");
        EXPECT_EQ(bare.after.probesLeft, c.after.probesLeft);
    }
}

// A gene's probes taken through the rule one by one, as a run and a sweep take them: which
// probes are judged, which lines are written, and how the gene ends.
TEST(GeneRule, AGeneThroughItsProbes) {
    struct Walk {
        std::vector<bool> verdicts;
        bool getAll;
        int judged;
        std::vector<OutputLine> lines;
        bool passed;
    };
    // In the first walk the first probe fails (4 left become 3) and the second passes and ends the
    // gene, so 2 are judged and one line is written. With Get All Probes on, all 4 are judged and
    // each pass writes a line.
    const Walk walks[] = {
        {{false, true, true, false}, false, 2, {OutputLine::Passed}, true},
        {{false, true, true, false}, true, 4, {OutputLine::Passed, OutputLine::Passed}, true},
        {{false, false, false}, false, 3, {OutputLine::Failed}, false},
        {{false, false, false}, true, 3, {OutputLine::Failed}, false},
        {{true}, false, 1, {OutputLine::Passed}, true},
    };
    for (const Walk& walk : walks) {
        // The gene starts not passed, with one probe left per verdict.
        GeneState gene{false, static_cast<int32_t>(walk.verdicts.size())};
        int judged = 0;
        int passedGenes = 0;
        int failedGenes = 0;
        std::vector<OutputLine> lines;
        while (!gene.Done()) {
            // Summary is off, so the steps carry no text; verdicts are taken in order, and judged
            // ends as the number used.
            const GeneStep step = JudgeGeneProbe(gene, walk.verdicts[judged++], {walk.getAll, false});
            if (step.line != OutputLine::None) lines.push_back(step.line);
            passedGenes += step.genePassed;
            failedGenes += step.geneFailed;
            gene = step.after;
        }
        EXPECT_EQ(judged, walk.judged);
        EXPECT_EQ(lines, walk.lines);
        EXPECT_EQ(gene.passed, walk.passed);
        // Each gene counts once, passed or failed.
        EXPECT_EQ(passedGenes, walk.passed ? 1 : 0);
        EXPECT_EQ(failedGenes, walk.passed ? 0 : 1);
    }
}

}  // namespace
