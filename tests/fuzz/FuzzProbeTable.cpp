// Preparing a run from a probe table of arbitrary bytes: reading lines, cutting fields, the
// checks of each line, the gene table and the work queue. Every input is
// written as the table file of a workspace whose other paths are all sound, so that the only
// way preparation may fail is a table without a probe.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "base/Errors.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"
#include "settings/RunSettings.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace pembrask;
using namespace pembrask::fuzz;

namespace {

struct Workspace {
    ScratchFolder folder;
    RunSettings settings = DefaultSettings();

    Workspace() {
        CreateFolder(folder / "BLAST");
        CreateFile(folder / "BLAST/blastall", 0755);
        CreateFolder(folder / "db");
        CreateFile(folder / "db/N315.nin", 0644);
        CreateFolder(folder / "Outputs");
        settings.InputFilename = folder / "table.txt";
        settings.OutputFilename = folder / "Outputs/OutputPassed.txt";
        settings.FailedFilename = folder / "Outputs/OutputFailed.txt";
        settings.BlastLocation = folder / "BLAST/blastall";
        settings.BlastDataLib = folder / "db/N315";
    }
};

// Progress never runs past the total its phase announced.
class CheckingObserver : public RunObserver {
public:
    void PhaseChanged(RunPhase phase, int64_t total) override {
        phase_ = phase;
        total_ = total;
        done_ = 0;
    }
    void PhaseProgress(int64_t done) override {
        FUZZ_CHECK(done >= done_, "progress went back");
        FUZZ_CHECK(phase_ != RunPhase::Grouping || done <= total_, "progress beyond its total");
        done_ = done;
    }

private:
    RunPhase phase_ = RunPhase::Reading;
    int64_t total_ = 0;
    int64_t done_ = 0;
};

// A record's line lies within the table, holds no LF and ends where a line end or the table
// does; its fields are those of that line.
void CheckRecords(const PreparedRun& run) {
    const std::string& bytes = run.InputCopy.Data();
    int32_t lastLine = 1;
    for (const ProbeRecord& record : run.Records) {
        FUZZ_CHECK(record.line > lastLine, "records out of line order");
        lastLine = record.line;
        const int64_t begin = record.lineOffset;
        const int64_t end = begin + record.lineLength;
        FUZZ_CHECK(begin > 0 && record.lineLength >= 0 && end <= static_cast<int64_t>(bytes.size()),
                   "a record's line lies outside the table");
        const std::string line =
            bytes.substr(static_cast<size_t>(begin), static_cast<size_t>(record.lineLength));
        FUZZ_CHECK(bytes[static_cast<size_t>(begin) - 1] == '\n', "a line that follows no LF");
        FUZZ_CHECK(line.find('\n') == std::string::npos, "a line with an LF inside");
        const std::string rest = bytes.substr(static_cast<size_t>(end), 2);
        FUZZ_CHECK(rest.empty() || rest[0] == '\n' || rest == "\r\n", "a line cut short");
        ProbeFields fields;
        const bool four = TakeProbeFields(line, fields);
        // A line skipped for its fields or its sequence keeps only the start of a long
        // sequence; a repeated probe is kept whole.
        std::string sequence = fields.sequence;
        const bool unsearchable = !four || !SequenceProblem(fields.sequence).empty();
        if (unsearchable && sequence.size() > 100) {
            sequence = sequence.substr(0, 100) + "...";
        }
        FUZZ_CHECK(fields.gene == record.gene && sequence == record.sequence,
                   "a record's fields differ from its line's");
        if (record.outcome != ProbeOutcome::Skipped) {
            FUZZ_CHECK(four && SequenceProblem(record.sequence).empty(),
                       "an unsearchable probe went into the table");
        } else {
            FUZZ_CHECK(!record.skipReason.empty(), "skipped without a reason");
        }
    }
}

void CheckTable(GeneTable& table, const PreparedRun& run) {
    int32_t probes = 0;
    int32_t lastBucket = 0;
    int32_t lastFirstLine = 0;
    std::unordered_set<std::string> names;
    for (const Gene& gene : table.Genes()) {
        FUZZ_CHECK(names.insert(gene.name).second, "a gene twice in the table");
        FUZZ_CHECK(table.FindGene(gene.name) == &gene, "a gene not found by its name");
        FUZZ_CHECK(gene.Queued() && !gene.state.passed && gene.lastLoop == 0 &&
                       gene.state.probesLeft == static_cast<int32_t>(gene.probes.size()) &&
                       !gene.probes.empty(),
                   "a gene not queued at its first probe");
        // The search order: buckets from the highest down, a bucket's genes by first line.
        const int32_t bucket = GeneHash(gene.name);
        const int32_t firstLine = gene.probes.back()->line;
        FUZZ_CHECK(names.size() == 1 || bucket < lastBucket ||
                       (bucket == lastBucket && firstLine > lastFirstLine),
                   "genes out of the search order");
        lastBucket = bucket;
        lastFirstLine = firstLine;
        std::unordered_set<std::string> sequences;
        const ProbeRecord* later = nullptr;
        for (const ProbeRecord* probe : gene.probes) {
            FUZZ_CHECK(!run.Records.empty() && probe >= &run.Records.front() &&
                           probe <= &run.Records.back(),
                       "a probe's record is not one of the run's");
            const ProbeRecord& record = *probe;
            FUZZ_CHECK(sequences.insert(record.sequence).second, "a probe twice in a gene");
            FUZZ_CHECK(record.gene == gene.name && record.outcome == ProbeOutcome::NotTested,
                       "a probe's record is another gene's");
            FUZZ_CHECK(!later || probe < later, "a gene's probes not from its last line back");
            later = probe;
        }
        probes += static_cast<int32_t>(gene.probes.size());
    }
    const auto genes = static_cast<int32_t>(table.Genes().size());
    FUZZ_CHECK(genes == run.Table.genes, "genes in the table and genes counted");
    FUZZ_CHECK(probes == run.Table.probes, "probes in the table and probes counted");
    FUZZ_CHECK(table.QueueCount() == genes, "the queue count and the genes");
    FUZZ_CHECK(run.Records.size() == static_cast<size_t>(run.Table.probes) +
                                         static_cast<size_t>(run.Table.duplicates) +
                                         run.Table.skipped.size(),
               "records, probes, duplicates and skipped lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace workspace;
    const RunSettings& settings = workspace.settings;
    WriteWholeFile(settings.InputFilename, AsText(data, size));

    GeneTable table;
    CheckingObserver observer;
    PreparedRun run;
    const PreparationProblems problems = PrepareTable(settings, observer, run, table);
    FUZZ_CHECK(problems.paths.empty(), "a sound path refused: " + problems.First());
    if (!problems.Empty()) {
        const std::string& message = problems.First();
        // A table without a probe, or bytes that are no table of lines: UTF-16 text, or
        // lines that end in CR alone, which would read as one header line.
        const bool refusedTable =
            message.rfind("No probe to check in ", 0) == 0 ||
            (message.rfind("The probe table \"", 0) == 0 &&
             (message.find("\" has CR-only line ends (old Mac);") != std::string::npos ||
              message.find("\" is UTF-16 text;") != std::string::npos));
        FUZZ_CHECK(problems.table.size() == 1 && refusedTable, "preparation failed: " + message);
        for (const ProbeRecord& record : run.Records) {
            FUZZ_CHECK(record.outcome == ProbeOutcome::Skipped, "a probe, yet none to check");
        }
        CheckRecords(run);
        return 0;
    }
    FUZZ_CHECK(run.InputCopy.Data() == AsText(data, size), "the input copy");
    const std::string& header = run.HeaderLine;
    FUZZ_CHECK(header.size() >= 2 && header.compare(header.size() - 2, 2, "\r\n") == 0 &&
                   header.find('\n') == header.size() - 1,
               "the header line");
    CheckRecords(run);
    CheckTable(table, run);

    struct stat info {};
    FUZZ_CHECK(::stat(settings.OutputFilename.c_str(), &info) != 0,
               "preparation touched the passed file");
    return 0;
}
