// Preparing a run from a probe table of arbitrary bytes: reading lines, cutting fields, the
// checks of each line, the gene table, the result tree and the work queue. Every input is
// written as the table file of a workspace whose other paths are all sound, so that the only
// way preparation may fail is a table without a probe.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "pipeline/Errors.h"
#include "pipeline/HashInit.h"
#include "pipeline/MemoryTree.h"
#include "pipeline/ProbeTable.h"
#include "pipeline/RunObserver.h"
#include "settings/TypesProj.h"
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
        const bool counted = phase_ == RunPhase::Hashing || phase_ == RunPhase::Treeing;
        FUZZ_CHECK(!counted || done <= total_, "progress beyond its total");
        done_ = done;
    }
    void TableChecked(const TableSummary&) override { ++tableChecked; }
    int tableChecked = 0;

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

void CheckTable(GeneTable& table, const MemoryTree& tree, const PreparedRun& run) {
    int32_t genes = 0, probes = 0;
    for (int b = 0; b < kBucketCount; ++b) {
        for (GeneEntry* gene = table.Bucket(b); gene; gene = gene->next) {
            ++genes;
            FUZZ_CHECK(GeneHash(gene->name) == b, "a gene in the wrong bucket");
            FUZZ_CHECK(gene->queueEntry && gene->queueEntry->gene == gene &&
                           gene->queueEntry->currentProbe == gene->probes,
                       "a gene's queue entry does not lead back to it");
            FUZZ_CHECK(gene->treeNode && gene->mark, "a gene without node or mark");
            const auto* node = MemoryTree::AsNode(gene->treeNode);
            FUZZ_CHECK(node->text == gene->name + " (" + std::to_string(gene->probeCount) + ")",
                       "a gene's caption");
            int32_t count = 0;
            std::unordered_set<std::string> sequences;
            for (ProbeEntry* probe = gene->probes; probe; probe = probe->next) {
                ++count;
                FUZZ_CHECK(sequences.insert(probe->sequence).second, "a probe twice in a gene");
                FUZZ_CHECK(
                    probe->record >= 0 && static_cast<size_t>(probe->record) < run.Records.size(),
                    "a probe's record out of range");
                const ProbeRecord& record = run.Records[static_cast<size_t>(probe->record)];
                FUZZ_CHECK(record.sequence == probe->sequence && record.gene == gene->name &&
                               record.lineOffset == probe->lineOffset &&
                               record.lineLength == probe->lineLength &&
                               record.outcome == ProbeOutcome::NotTested,
                           "a probe's record is another line's");
                FUZZ_CHECK(probe->treeNode && probe->mark &&
                               MemoryTree::AsNode(probe->treeNode)->parent == node,
                           "a probe's node is not under its gene's");
            }
            FUZZ_CHECK(count == gene->probeCount && count > 0, "a gene's probe count");
            FUZZ_CHECK(node->children.size() == static_cast<size_t>(count),
                       "a gene node's children");
            probes += count;
        }
    }
    FUZZ_CHECK(genes == table.GenesCreated() && genes == run.Table.genes,
               "genes in the table and genes created");
    FUZZ_CHECK(probes == run.Table.probes, "probes in the table and probes counted");
    FUZZ_CHECK(table.QueueCount() == genes, "the queue count and the genes created");
    int32_t queued = 0;
    const QueueEntry* before = nullptr;
    for (const QueueEntry* entry = table.QueueHead(); entry; entry = entry->next) {
        FUZZ_CHECK(entry->prev == before, "a queue entry's back link");
        before = entry;
        ++queued;
    }
    FUZZ_CHECK(queued == genes, "queue entries and genes");
    FUZZ_CHECK(run.Records.size() == static_cast<size_t>(run.Table.probes) +
                                         static_cast<size_t>(run.Table.duplicates) +
                                         run.Table.skipped.size(),
               "records, probes, duplicates and skipped lines");

    FUZZ_CHECK(tree.UpdateDepth() == 0, "the tree's update bracket left open");
    FUZZ_CHECK(tree.Roots().size() == static_cast<size_t>(genes), "roots and genes");
    // Sorted by gene name, before the captions got their probe counts.
    const auto name = [](const MemoryTree::Node* node) {
        return node->text.substr(0, node->text.rfind(" ("));
    };
    for (size_t i = 1; i < tree.Roots().size(); ++i) {
        FUZZ_CHECK(!WordSortLess(name(tree.Roots()[i]), name(tree.Roots()[i - 1])),
                   "the roots are not sorted");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace workspace;
    const RunSettings& settings = workspace.settings;
    WriteWholeFile(settings.InputFilename, AsText(data, size));

    GeneTable table;
    MemoryTree tree;
    CheckingObserver observer;
    PreparedRun run;
    try {
        PrepareRun(settings, table, tree, observer, run);
    } catch (const Error& e) {
        const std::string message = e.what();
        FUZZ_CHECK(message.rfind("No probe to check in ", 0) == 0,
                   "preparation failed: " + message);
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
    FUZZ_CHECK(observer.tableChecked == 1, "the table was not reported once");
    CheckRecords(run);
    CheckTable(table, tree, run);

    struct stat info {};
    FUZZ_CHECK(::stat(settings.OutputFilename.c_str(), &info) == 0 &&
                   info.st_size == static_cast<off_t>(header.size()),
               "the passed file holds more or less than the header");
    return 0;
}
