// Writes the report page of a small made-up run whose records hold where their rejecting
// alignments lie, with names no page should take for markup, for browser-test.
// Usage: report_sample FILE

#include <iostream>
#include <string>
#include <vector>

#include "base/FileBytes.h"
#include "report/RunReport.h"

using namespace pembrask;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: report_sample FILE\n";
        return 2;
    }
    // All records share one 50-base probe, so every rejected span given below lies within
    // positions 1 to 50.
    const std::string sequence = "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTAC";
    std::vector<ProbeRecord> records;
    auto add = [&](const std::string& gene, ProbeOutcome outcome, Verdict verdict, Reason reason,
                   int32_t qs, int32_t qe) {
        ProbeRecord record;
        record.line = static_cast<int32_t>(records.size()) + 2;
        record.id = gene + "_p" + std::to_string(record.line);
        record.gene = gene;
        record.sequence = sequence;
        record.outcome = outcome;
        record.verdict = verdict;
        record.reason = reason;
        // A not-tested record has no hit summary and loop 0. All others get loop 1 and their gene
        // as the summary.
        record.hitSummary = outcome == ProbeOutcome::NotTested ? "" : gene;
        record.loop = outcome == ProbeOutcome::NotTested ? 0 : 1;
        record.rejectedQueryStart = qs;
        record.rejectedQueryEnd = qe;
        records.push_back(record);
    };
    // Both this gene name and "gamma</script>" would open or close elements if copied raw into the
    // page. The browser test can then see whether they stay text.
    const std::string hostile = "<img src=x onerror=\"console.error('markup')\">";
    add("alpha", ProbeOutcome::Passed, Verdict::Passed, Reason::None, 0, 0);
    add("alpha", ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Condition, 20, 50);
    add("beta", ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Length, 5, 45);
    add("beta", ProbeOutcome::Failed, Verdict::FailedSensitivity, Reason::Condition, 1, 38);
    add(hostile, ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Score, 30, 50);
    add("gamma</script>", ProbeOutcome::Failed, Verdict::FailedSensitivity, Reason::Score, 12, 50);
    add("gamma</script>", ProbeOutcome::NotTested, Verdict::None, Reason::None, 0, 0);
    add("delta", ProbeOutcome::Passed, Verdict::Passed, Reason::None, 0, 0);

    RunSettings settings = DefaultSettings();
    // The input file name carries markup too, since it is shown on the page.
    settings.InputFilename = "Example/<b>made-up</b>.txt";
    report::ReportContents contents;
    // The contents hold pointers to settings and records, so both locals must stay alive until
    // ReportHtml has returned.
    contents.settings = &settings;
    contents.records = &records;
    contents.end.kind = RunEndKind::Stopped;
    // These gene and loop counts are set here by hand rather than worked out from the records.
    contents.passedGenes = 2;
    contents.failedGenes = 1;
    contents.genesLeft = 1;
    contents.loopsDone = 2;
    contents.folder = "/made/up";
    // Failing to write ends with status 1, kept apart from the usage error's status 2.
    if (!WriteFileBytes(argv[1], report::ReportHtml(contents))) {
        std::cerr << "report_sample: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
