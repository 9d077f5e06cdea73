// The fast-path checker against real BLAST+: the probes of the N315 example searched in one
// concatenated blastn call and one at a time (BATCH_SIZE=1) on the example database. Every
// probe whose results differ between the two must be among those the checker flags.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "process/ChildProcess.h"
#include "DatabaseSequences.h"
#include "FastPathChecker.h"
#include "FastPathGuard.h"
#include "FastPathReport.h"
#include "BlastJsonReader.h"
#include "LegacyOptions.h"

namespace fs = std::filesystem;
using namespace blastall;

namespace {

// Everything a search says about one query's alignments and statistics, as one text.
std::string summary(const QueryResult& q) {
    std::ostringstream out;
    out.precision(17);
    for (const Hit& hit : q.hits) {
        out << hit.definitions.at(0).id << ' ' << hit.length << '\n';
        for (const Hsp& h : hit.hsps)
            out << h.bitScore << ' ' << h.score << ' ' << h.evalue << ' ' << h.identities << ' '
                << h.queryFrom << ' ' << h.queryTo << ' ' << h.hitFrom << ' ' << h.hitTo << ' '
                << h.alignLength << ' ' << h.gaps << ' ' << h.minusStrand << ' ' << h.querySeq
                << ' ' << h.hitSeq << '\n';
    }
    out << q.hspLengthAdjustment << ' ' << q.effectiveSpace << ' ' << q.kappa << ' ' << q.lambda
        << ' ';
    for (const auto& m : q.masked) out << m.first << '-' << m.second << ' ';
    return out.str();
}

std::string run(const std::vector<std::string>& args, std::vector<std::string> environment) {
    pembrask::ChildOptions options;
    std::string out;
    options.outputText = &out;
    options.environment = std::move(environment);
    const pembrask::ChildResult r =
        pembrask::RunChild(pembrask::LocateProgram(args.at(0)),
                           std::vector<std::string>(args.begin() + 1, args.end()), options);
    EXPECT_TRUE(r.started && r.exited && r.exitStatus == 0) << r.Describe();
    return out;
}

std::vector<QueryResult> blastn(std::vector<std::string> args, bool alone) {
    args.insert(args.begin(), "blastn");
    return BlastJsonReader::read(run(args, alone ? std::vector<std::string>{"BATCH_SIZE=1"}
                                                 : std::vector<std::string>{}))
        .queries;
}

TEST(FastPathEndToEnd, FlagsEveryExampleProbeWhoseConcatenatedResultsDiffer) {
    const std::string db = std::string(PEMBRASK_BINARY_DIR) + "/test-workspace/db/N315";
    const fs::path dir =
        fs::temp_directory_path() / ("pembrask-fastpath-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Field 4 of the example table, one record per probe.
    std::ifstream table(std::string(PEMBRASK_SOURCE_DIR) + "/examples/N315_Example.txt");
    std::ofstream fasta(dir / "probes.fasta");
    std::vector<std::string> names, sequences;
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string f[4];
        for (std::string& field : f) std::getline(row, field, '\t');
        if (f[3].empty()) continue;
        names.push_back(f[0]);
        sequences.push_back(f[3]);
        fasta << '>' << f[0] << '\n' << f[3] << '\n';
    }
    fasta.close();
    ASSERT_EQ(names.size(), 135u);

    const LegacyOptions options =
        LegacyOptions::parse({"-p", "blastn", "-d", db, "-i", (dir / "probes.fasta").string()});
    ASSERT_EQ(FastPathGuard::refusal(run({"blastn", "-version"}, {}), options), "");
    std::vector<std::string> args = options.blastnArguments();
    // The layer passes the queries on standard input; here they come from the file.
    const auto query = std::find(args.begin(), args.end(), "-query");
    ASSERT_NE(query, args.end());
    *(query + 1) = (dir / "probes.fasta").string();
    const std::vector<QueryResult> c = blastn(args, false);
    const std::vector<QueryResult> a = blastn(args, true);
    ASSERT_EQ(c.size(), names.size());
    ASSERT_EQ(a.size(), names.size());

    const FastPathChecker checker(FastPathGuard::searchFor(options));
    DatabaseSequences database(db);
    std::set<std::string> differ, flagged;
    for (size_t i = 0; i < names.size(); ++i) {
        const QueryResult& cs = c[i];
        ASSERT_EQ(cs.title, names[i]);
        if (summary(cs) != summary(a[i])) differ.insert(names[i]);
        const FastPathVerdict v =
            FastPathReport::check(checker, FastPathReport::read(cs, sequences[i]), database);
        if (v.searchAlone) flagged.insert(names[i]);
    }
    fs::remove_all(dir);

    // Concatenation does change some probes' results here (eight in the research runs), so
    // the check below is not vacuous.
    EXPECT_FALSE(differ.empty());
    for (const std::string& name : differ) EXPECT_TRUE(flagged.count(name)) << name;
    // ... and the checker does not simply send everything alone.
    EXPECT_LT(flagged.size(), names.size() / 4);
}

}  // namespace
