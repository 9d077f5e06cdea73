// The results table read back as a resumed run reads it: every column a row holds comes back,
// also the rows of tables made before the last columns existed.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "base/Errors.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/run/RunJournal.h"

using namespace pembrask;

namespace {

ProbeRecord Judged(int32_t line, ProbeOutcome outcome, Verdict verdict, Reason reason) {
    ProbeRecord record;
    record.line = line;
    record.id = "p" + std::to_string(line);
    record.gene = "1_101";
    record.sequence = "ACGT";
    record.outcome = outcome;
    record.verdict = verdict;
    record.reason = reason;
    record.hitSummary = "1_101";
    record.loop = 2;
    record.firstHitGene = FirstHitGene::Yes;
    return record;
}

TEST(RunJournalTest, EveryColumnOfARowComesBack) {
    std::vector<ProbeRecord> records = {
        Judged(2, ProbeOutcome::Passed, Verdict::Passed, Reason::None),
        Judged(3, ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Condition),
        Judged(4, ProbeOutcome::Failed, Verdict::FailedSensitivity, Reason::Target),
        Judged(5, ProbeOutcome::Failed, Verdict::None, Reason::None),
        Judged(6, ProbeOutcome::Failed, Verdict::None, Reason::None),
        Judged(7, ProbeOutcome::Failed, Verdict::Failed, Reason::None),
    };
    records[1].rejectedBy = "1_670 1_670 hypothetical protein";
    records[1].rejectedQueryStart = 39;
    records[1].rejectedQueryEnd = 51;
    records[2].rejectedBy = "intergenic:1200340-1201512";
    records[2].firstHitGene = FirstHitGene::No;
    records[2].antisense = true;
    records[3].noAlignment = "masked as low-complexity (45 of 50 bases)";
    records[3].firstHitGene = FirstHitGene::CannotTell;
    records[4].noAlignment = "no alignment found (12 of 50 bases masked as low-complexity)";
    records[5].unreadable = "the query end \"4x\" on line 6 is not a decimal integer";

    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/results.tsv";
    {
        std::ofstream file(path, std::ios::binary);
        file << "# Pembrask results: table 0123456789abcdef, settings fedcba9876543210\n"
             << "Line\tProbe\tGene\tSequence\tOutcome\tStatus\tFirst Hit\tLoop\tFirst Hit Is Gene\t"
                "Rejected By\tRejected At\tNote\n";
        for (const ProbeRecord& record : records) file << ResultsRow(record) << "\n";
    }
    EXPECT_NE(ResultsRow(records[3]).find("\tFailed: masked as low-complexity (45 of 50 bases)\t"),
              std::string::npos);
    EXPECT_NE(ResultsRow(records[2]).find(std::string("\t") + kAntisenseNote), std::string::npos);

    const JournalContents journal = ReadJournal(path);
    ASSERT_EQ(journal.judged.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const ProbeRecord& wrote = records[i];
        const ProbeRecord& read = journal.judged[i];
        SCOPED_TRACE(ResultsRow(wrote));
        EXPECT_EQ(ResultsRow(read), ResultsRow(wrote));
        // "Passed" and "Failed" stand for any reason: the status text is what comes back.
        EXPECT_EQ(read.Status(), wrote.Status());
        EXPECT_EQ(read.verdict, wrote.verdict);
        EXPECT_EQ(read.noAlignment, wrote.noAlignment);
        EXPECT_EQ(read.rejectedBy, wrote.rejectedBy);
        EXPECT_EQ(read.rejectedQueryStart, wrote.rejectedQueryStart);
        EXPECT_EQ(read.rejectedQueryEnd, wrote.rejectedQueryEnd);
        EXPECT_EQ(read.antisense, wrote.antisense);
        EXPECT_EQ(read.firstHitGene, wrote.firstHitGene);
        EXPECT_EQ(read.unreadable, wrote.unreadable);
    }
}

// Rows of eight and nine columns, as older runs wrote them, even after rows of twelve were
// appended by a resumed run; a row of another width is no row of ours.
TEST(RunJournalTest, RowsOfOlderTablesAreReadAndOthersRefused) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/results.tsv";
    const std::string head = "# Pembrask results: table 0123456789abcdef, settings fedcba9876543210\n"
                             "Line\tProbe\tGene\tSequence\tOutcome\tStatus\tFirst Hit\tLoop\n";
    std::ofstream(path, std::ios::binary)
        << head << "2\tp1\tg\tACGT\tPassed\tPassed\tg\t1\n"
        << "3\tp2\tg\tACGT\tFailed\tFailed Specificity: Length\th\t1\tno\n"
        << "4\tp3\tg\tACGT\tFailed\tFailed: no alignment found\t\t2\tcannot tell\t\t\t\n";
    const JournalContents journal = ReadJournal(path);
    ASSERT_EQ(journal.judged.size(), 3u);
    EXPECT_EQ(journal.judged[0].firstHitGene, FirstHitGene::CannotTell);
    EXPECT_EQ(journal.judged[1].firstHitGene, FirstHitGene::No);
    EXPECT_EQ(journal.judged[2].noAlignment, "no alignment found");
    for (const char* row : {"5\tp4\tg\tACGT\tPassed\tPassed\tg\t1\tyes\t\t\n",
                            "5\tp4\tg\tACGT\tPassed\tPassed\tg\t1\tyes\t\tx-y\t\n",
                            "5\tp4\tg\tACGT\tPassed\tPassed\tg\t1\tyes\t\t\tsome note\n"}) {
        std::ofstream(path, std::ios::binary) << head << row;
        EXPECT_THROW(ReadJournal(path), Error) << row;
    }
}

}  // namespace

namespace {

// A value other than the setting's own, within its range.
void ChangeSetting(RunSettings& settings, const SettingInfo& info) {
    switch (info.kind) {
        case SettingKind::Text:
            settings.*info.text =
                info.choices.empty() ? settings.*info.text + "x"
                                     : (settings.*info.text == info.choices[0] ? info.choices[1]
                                                                               : info.choices[0]);
            break;
        case SettingKind::Integer:
            settings.*info.integer =
                settings.*info.integer == info.maximum ? info.minimum : settings.*info.integer + 1;
            break;
        case SettingKind::Switch:
            settings.*info.flag = !(settings.*info.flag);
            break;
    }
}

}  // namespace

// A run is continued only under the settings its results depend on: every rule number and
// strand, the switches that change verdicts or output lines, the database and the output
// files. How the searches are run (their size, how many at once, where) may change between
// a run and its continuation.
TEST(RunJournalTest, TheResumeKeyHoldsEverySettingTheResultsDependOnAndNoOther) {
    const RunSettings defaults = DefaultSettings();
    const std::string key = SettingsFingerprint(defaults);
    std::vector<std::string> inKey;
    for (const SettingInfo& info : SettingsTable()) {
        RunSettings changed = defaults;
        ChangeSetting(changed, info);
        ASSERT_NE(changed, defaults) << SettingKey(info);
        if (SettingsFingerprint(changed) != key) inKey.push_back(SettingKey(info));
    }
    EXPECT_EQ(inKey, (std::vector<std::string>{
                         "Output Filename", "Failed Filename", "Summary",
                         "Specificity/5' End Matches", "Specificity/Probe Pos",
                         "Specificity/3' End Matches", "Specificity/Longest Contig Match",
                         "Specificity/Strand", "Efficiency/Total Mismatches",
                         "Efficiency/Probe Pos", "Efficiency/Probe Pos Mismatches",
                         "Efficiency/Strand", "BLAST/BLAST Data Lib", "BLAST/Get All Probes",
                         "BLAST/First Hit Must Be The Gene"}));
    // The rules' percentages are what the sweep and the report's curves vary.
    std::vector<std::string> tunable;
    for (const SettingInfo* info : TunableSettings()) tunable.push_back(SettingKey(*info));
    EXPECT_EQ(tunable, (std::vector<std::string>{
                           "Specificity/5' End Matches", "Specificity/Probe Pos",
                           "Specificity/3' End Matches", "Specificity/Longest Contig Match",
                           "Efficiency/Total Mismatches", "Efficiency/Probe Pos",
                           "Efficiency/Probe Pos Mismatches"}));
}
