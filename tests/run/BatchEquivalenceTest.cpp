// Searches of one probe, loop by loop, and searches of many, searched ahead, give the same
// verdicts, recorded loop by loop: every probe's outcome, status, first hit and loop, the same
// output lines and the same counts. With the real blastall layer and BLAST+ against the N315 gene database of the
// test workspace.

#include <algorithm>
#include <cstdio>
#include <map>

#include "tests/run/RunFixture.h"

using namespace pembrask;
using namespace pembrask::testing;

namespace {

const std::string kWorkspace = std::string(PEMBRASK_BINARY_DIR) + "/test-workspace";

// What a run leaves that must not depend on how probes were grouped into searches.
struct RunResult {
    std::vector<std::string> probes;  // "line outcome | status | first hit | loop"
    std::vector<std::string> passed;  // output lines after the header, sorted
    std::vector<std::string> failed;
    std::string counts;
    int32_t passes = 0;
};

// Windows of 50 bases at a quarter, a half and three quarters of every seventh gene of the
// database: over a thousand probes that pass and fail for all the usual reasons.
// The genes are dumped into `folder`.
std::string TiledTable(const std::string& folder) {
    const std::string dump = folder + "/tiled-genes.txt";
    const std::string command =
        "blastdbcmd -db '" + kWorkspace + "/db/N315' -entry all -outfmt '%t|%s' > '" + dump + "'";
    if (std::system(command.c_str()) != 0) return "";
    std::istringstream genes(ReadAll(dump));
    std::string table = "Probe ID\tGene\tPosition\tSequence\r\n";
    std::string line;
    for (int index = 0; std::getline(genes, line); ++index) {
        if (index % 7 != 0) continue;
        const std::string title = line.substr(0, line.find('|'));
        const std::string sequence = line.substr(line.find('|') + 1);
        const std::string gene = title.substr(0, title.find(' '));
        for (int quarter = 1; quarter <= 3; ++quarter) {
            const size_t at = sequence.size() * quarter / 4;
            if (at + 50 > sequence.size()) continue;
            table += gene + "_q" + std::to_string(quarter) + "\t" + gene + "\t" +
                     std::to_string(at + 1) + "\t" + sequence.substr(at, 50) + "\r\n";
        }
    }
    return table;
}

class BatchEquivalenceTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        settings.BlastLocation = kWorkspace + "/BLAST/blastall";
        settings.BlastDataLib = kWorkspace + "/db/N315";
    }

    RunResult RunWith(int32_t probesPerSearch) {
        settings.ProbesPerSearch = probesPerSearch;
        NewRun();
        RunResult result;
        const std::string error = RunForError();
        EXPECT_EQ(error, "");
        for (const ProbeRecord& r : Run().Records()) {
            result.probes.push_back(
                std::to_string(r.line) + " " + std::to_string(static_cast<int>(r.outcome)) + " | " +
                r.Status() + " | " + r.hitSummary + " | " + std::to_string(r.loop));
        }
        // Recorded loop by loop, whatever the size of the searches: no probe of a loop before
        // every probe of the loop before it.
        EXPECT_TRUE(std::is_sorted(observer.judgedLoops.begin(), observer.judgedLoops.end()));
        observer.judgedLoops.clear();
        result.passed = LinesAfterHeader(ReadAll(settings.OutputFilename), true);
        result.failed = LinesAfterHeader(ReadAll(settings.FailedFilename), false);
        result.counts = Counts();
        result.passes = Run().LoopsDone();
        return result;
    }

    // One probe per search against each of `sizes` ("Probes per Search"; 0, the default, lets
    // the run size its searches).
    void ExpectSameResults(bool summary, bool getAll, std::vector<int32_t> sizes = {0}) {
        SCOPED_TRACE(std::string("Summary ") + (summary ? "on" : "off") + ", Get All Probes " +
                     (getAll ? "on" : "off"));
        settings.Summary = summary;
        settings.FindAllProbes = getAll;
        const RunResult one = RunWith(1);
        for (const int32_t size : sizes) {
            SCOPED_TRACE("Probes per Search " + std::to_string(size));
            ExpectSame(one, RunWith(size));
        }
    }

    static void ExpectSame(const RunResult& one, const RunResult& many) {
        ASSERT_EQ(one.probes.size(), many.probes.size());
        for (size_t i = 0; i < one.probes.size(); ++i) EXPECT_EQ(one.probes[i], many.probes[i]);
        EXPECT_EQ(one.passed, many.passed);
        EXPECT_EQ(one.failed, many.failed);
        EXPECT_EQ(one.counts, many.counts);
        EXPECT_EQ(one.passes, many.passes);
        // The runs were not empty: some probes passed and some failed.
        EXPECT_NE(one.counts, "Passed: 0 Failed: 0");
        std::printf("%zu probes, %s, %d passes\n", one.probes.size(), one.counts.c_str(),
                    one.passes);
    }
};

TEST_F(BatchEquivalenceTest, TheExampleTable) {
    settings.InputFilename = std::string(PEMBRASK_SOURCE_DIR) + "/examples/N315_Example.txt";
    for (bool summary : {false, true}) {
        for (bool getAll : {false, true}) ExpectSameResults(summary, getAll, {500, 0});
    }
}

// Split by the hit summary, so that each half, at one probe per search, stays well inside a
// test's time on a small machine.
TEST_F(BatchEquivalenceTest, AThousandProbesTiledOverTheGenes) {
    const std::string table = TiledTable(root);
    ASSERT_GT(std::count(table.begin(), table.end(), '\n'), 1000);
    WriteTable(table);
    for (bool getAll : {false, true}) ExpectSameResults(false, getAll);
}

TEST_F(BatchEquivalenceTest, AThousandProbesTiledOverTheGenesWithTheHitSummary) {
    const std::string table = TiledTable(root);
    ASSERT_GT(std::count(table.begin(), table.end(), '\n'), 1000);
    WriteTable(table);
    for (bool getAll : {false, true}) ExpectSameResults(true, getAll);
}

}  // namespace
