// The fast-path checker against real BLAST+: the probes of the N315 example searched in one
// concatenated blastn call and one at a time (BATCH_SIZE=1) on the example database. Every
// probe whose results differ between the two must be among those the checker flags.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ChildProcess.h"
#include "DatabaseSequences.h"
#include "FastPathChecker.h"
#include "FastPathGuard.h"
#include "FastPathReport.h"
#include "JsonValue.h"
#include "LegacyOptions.h"

namespace fs = std::filesystem;
using namespace blastall;

namespace {

// Everything a report says about one query's alignments and statistics, as one text.
std::string summary(const JsonValue& search) {
    std::ostringstream out;
    out.precision(17);
    for (const JsonValue& hit : search["hits"].items()) {
        out << hit["description"].items().at(0)["id"].string() << ' ' << hit["len"].integer()
            << '\n';
        for (const JsonValue& h : hit["hsps"].items()) {
            for (const char* key : {"bit_score", "score", "evalue", "identity", "query_from",
                                    "query_to", "hit_from", "hit_to", "align_len", "gaps"})
                out << h[key].number() << ' ';
            for (const char* key : {"query_strand", "hit_strand", "qseq", "hseq", "midline"})
                out << h[key].string() << ' ';
            out << '\n';
        }
    }
    for (const char* key : {"db_num", "db_len", "hsp_len", "eff_space", "kappa", "lambda"})
        out << search["stat"][key].number() << ' ';
    for (const JsonValue& m : search["query_masking"].items())
        out << m["from"].integer() << '-' << m["to"].integer() << ' ';
    return out.str();
}

std::string blastn(const std::vector<std::string>& args, bool alone) {
    if (alone) setenv("BATCH_SIZE", "1", 1);
    const auto r = ChildProcess::run(ChildProcess::locate("blastn"), args);
    unsetenv("BATCH_SIZE");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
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
    const auto version = ChildProcess::run(ChildProcess::locate("blastn"), {"-version"});
    ASSERT_EQ(FastPathGuard::refusal(version.out, options), "");
    const JsonValue concatenated = JsonValue::parse(blastn(options.blastnArguments(), false));
    const JsonValue alone = JsonValue::parse(blastn(options.blastnArguments(), true));
    const auto& c = concatenated["BlastOutput2"].items();
    const auto& a = alone["BlastOutput2"].items();
    ASSERT_EQ(c.size(), names.size());
    ASSERT_EQ(a.size(), names.size());

    const FastPathChecker checker(FastPathGuard::searchFor(options));
    DatabaseSequences database(db);
    std::set<std::string> differ, flagged;
    for (size_t i = 0; i < names.size(); ++i) {
        const JsonValue& cs = c[i]["report"]["results"]["search"];
        const JsonValue& as = a[i]["report"]["results"]["search"];
        ASSERT_EQ(cs["query_title"].string(), names[i]);
        if (summary(cs) != summary(as)) differ.insert(names[i]);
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
