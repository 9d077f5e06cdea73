// The fast path against real BLAST+. First the checker alone: every example probe whose
// concatenated results differ from its own search must be flagged. Then the whole layer:
// blastall's reports by the fast path must be those of searching one query at a time, byte
// for byte, on the example's gene database and on the whole N315 genome, in two query orders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "base/DustMask.h"
#include "blastdb/DatabaseSequences.h"
#include "genedb/TextFile.h"
#include "process/ChildProcess.h"
#include "tools/blastall/BlastJsonReader.h"
#include "tools/blastall/FastPathChecker.h"
#include "tools/blastall/FastPathGuard.h"
#include "tools/blastall/FastPathReport.h"
#include "tools/blastall/LegacyOptions.h"

namespace fs = std::filesystem;
using namespace blastall;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      std::vector<std::string> environment = {}) {
    pembrask::ChildOptions options;
    ProgramRun r;
    options.outputText = &r.out;
    options.environment = std::move(environment);
    options.errorTextLimit = 1 << 20;
    const pembrask::ChildResult c = pembrask::RunChild(program, args, options);
    r.err = c.errorText;
    if (c.started && c.exited) r.status = c.exitStatus;
    return r;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Probe {
    std::string name, sequence;
};

// Field 4 of the example table, one record per probe.
std::vector<Probe> ExampleProbes() {
    std::istringstream table(
        ReadFile(std::string(PEMBRASK_SOURCE_DIR) + "/examples/N315_Example.txt"));
    std::vector<Probe> probes;
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string f[4];
        for (std::string& field : f) std::getline(row, field, '\t');
        if (!f[3].empty()) probes.push_back({f[0], f[3]});
    }
    return probes;
}

std::string Fasta(const std::vector<Probe>& probes) {
    std::string text;
    for (const Probe& p : probes) text += ">" + p.name + "\n" + p.sequence + "\n";
    return text;
}

// Everything a search says about one query's alignments and statistics, as one text.
std::string Summary(const QueryResult& q) {
    std::ostringstream out;
    out.precision(17);
    for (const Hit& hit : q.hits) {
        out << hit.definitions.at(0).id << ' ' << hit.length << '\n';
        for (const Hsp& h : hit.hsps) {
            out << h.bitScore << ' ' << h.score << ' ' << h.evalue << ' ' << h.identities << ' '
                << h.queryFrom << ' ' << h.queryTo << ' ' << h.hitFrom << ' ' << h.hitTo << ' '
                << h.alignLength << ' ' << h.gaps << ' ' << h.minusStrand << ' ' << h.querySeq
                << ' ' << h.hitSeq << '\n';
        }
    }
    out << q.hspLengthAdjustment << ' ' << q.effectiveSpace << ' ' << q.kappa << ' ' << q.lambda
        << ' ';
    for (const auto& m : q.masked) out << m.first << '-' << m.second << ' ';
    return out.str();
}

std::vector<QueryResult> Blastn(std::vector<std::string> args, bool alone) {
    const ProgramRun r =
        RunProgram(pembrask::LocateProgram("blastn"), args,
                   alone ? std::vector<std::string>{"BATCH_SIZE=1"} : std::vector<std::string>{});
    EXPECT_EQ(r.status, 0) << r.err;
    return BlastJsonReader::Read(r.out).queries;
}

// The low-complexity filter as the fast path replays it (the project's DUST, whole query,
// a masker of its own), against the masking blastn -dust "20 64 1" reports for each query:
// the example's probes and sequences made to hold runs, repeats with slips and two-letter
// stretches at every place and length.
TEST(FastPathEndToEnd, ReplayedMaskIsTheOneBlastnReports) {
    std::vector<Probe> sequences = ExampleProbes();
    std::mt19937 random(20261214);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        const int length = pick(12, i % 10 == 0 ? 400 : 80);
        while (static_cast<int>(s.size()) < length) {
            const int kind = pick(0, 3), stretch = pick(1, 40);
            if (kind == 0) {  // ordinary sequence
                for (int k = 0; k < stretch; ++k) s += "ACGT"[pick(0, 3)];
            } else if (kind == 1) {  // a tandem repeat, now and then slipped
                std::string unit;
                for (int k = pick(1, 6); k > 0; --k) unit += "ACGT"[pick(0, 3)];
                for (int k = 0; k < stretch; ++k) {
                    s += pick(0, 19) == 0 ? "ACGT"[pick(0, 3)] : unit[k % unit.size()];
                }
            } else if (kind == 2) {  // two letters in any order
                const char a = "ACGT"[pick(0, 3)], b = "ACGT"[pick(0, 3)];
                for (int k = 0; k < stretch; ++k) s += pick(0, 1) ? a : b;
            } else {  // one base
                s += std::string(static_cast<size_t>(stretch), "ACGT"[pick(0, 3)]);
            }
        }
        s.resize(static_cast<size_t>(length));
        sequences.push_back({"made_" + std::to_string(i), s});
    }
    const fs::path in = fs::temp_directory_path() / ("pembrask-dust-" + std::to_string(getpid()));
    std::ofstream(in) << Fasta(sequences);
    // Few alignments to report: the masking is reported for every query all the same.
    const std::vector<QueryResult> searched =
        Blastn({"-task", "blastn", "-db",
                std::string(PEMBRASK_BINARY_DIR) + "/test-workspace/db/N315", "-query",
                in.string(), "-outfmt", "15", "-dust", "20 64 1", "-evalue", "1e-60",
                "-max_target_seqs", "1"},
               false);
    fs::remove(in);
    ASSERT_EQ(searched.size(), sequences.size());
    size_t masked = 0;
    for (size_t k = 0; k < sequences.size(); ++k) {
        const std::string& s = sequences[k].sequence;
        pembrask::DustNBits nBits;
        std::vector<std::pair<int64_t, int64_t>> replayed;
        for (const pembrask::DustInterval& i : pembrask::SymmetricDust(
                 s, 0, static_cast<int32_t>(s.size()) - 1, 20, 64, 1, nBits)) {
            replayed.emplace_back(i.first, i.last);
        }
        // A query masked from end to end is reported without its masking (the fast path
        // sends such a one alone).
        if (replayed.size() == 1 && replayed[0].first == 0 &&
            replayed[0].second == static_cast<int64_t>(s.size()) - 1) {
            EXPECT_TRUE(searched[k].masked.empty()) << sequences[k].name;
            continue;
        }
        EXPECT_EQ(replayed, searched[k].masked) << sequences[k].name << " " << s;
        if (!replayed.empty()) ++masked;
    }
    // The made sequences are neither all masked nor all left alone.
    EXPECT_GT(masked, sequences.size() / 5);
    EXPECT_LT(masked, sequences.size() * 4 / 5);
}

TEST(FastPathEndToEnd, FlagsEveryExampleProbeWhoseConcatenatedResultsDiffer) {
    const std::string db = std::string(PEMBRASK_BINARY_DIR) + "/test-workspace/db/N315";
    const fs::path dir =
        fs::temp_directory_path() / ("pembrask-fastpath-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<Probe> probes = ExampleProbes();
    ASSERT_EQ(probes.size(), 135u);
    std::ofstream(dir / "probes.fasta") << Fasta(probes);

    const LegacyOptions options = LegacyOptions::Parse({"-p", "blastn", "-d", db});
    ASSERT_EQ(FastPathGuard::Refusal(
                  RunProgram(pembrask::LocateProgram("blastn"), {"-version"}).out, options),
              "");
    std::vector<std::string> args = options.BlastnArguments();
    // The layer passes the queries on standard input; here they come from the file.
    const auto query = std::find(args.begin(), args.end(), "-query");
    ASSERT_NE(query, args.end());
    *(query + 1) = (dir / "probes.fasta").string();
    const std::vector<QueryResult> c = Blastn(args, false);
    const std::vector<QueryResult> a = Blastn(args, true);
    fs::remove_all(dir);
    ASSERT_EQ(c.size(), probes.size());
    ASSERT_EQ(a.size(), probes.size());

    const FastPathChecker checker(FastPathGuard::SearchFor(options));
    pembrask::blastdb::DatabaseSequences database(db);
    std::set<std::string> differ, flagged, trimmed;
    for (size_t i = 0; i < probes.size(); ++i) {
        ASSERT_EQ(c[i].title, probes[i].name);
        const std::string& name = probes[i].name;
        if (Summary(c[i]) != Summary(a[i])) differ.insert(name);
        // The probes were searched concatenated in the table's order, in one batch.
        FastPathReport::Query q = FastPathReport::Read(c[i], probes[i].sequence);
        if (i > 0) q.query.previous = probes[i - 1].sequence;
        if (i + 1 < probes.size()) q.query.next = probes[i + 1].sequence;
        const FastPathVerdict v = FastPathReport::Check(checker, q, database);
        if (v.searchAlone) {
            flagged.insert(name);
        } else if (!v.extraAlignments.empty()) {
            // Without the alignments the neighbour made, the results are the lone ones.
            QueryResult without = c[i];
            FastPathReport::TakeOut(without, v.extraAlignments);
            EXPECT_EQ(Summary(without), Summary(a[i])) << name;
            trimmed.insert(name);
        }
    }
    // Concatenation does change some probes' results here (eight in the research runs), so
    // the check below is not vacuous; some of them are mended by taking an alignment out.
    EXPECT_FALSE(differ.empty());
    EXPECT_FALSE(trimmed.empty());
    for (const std::string& name : differ) {
        EXPECT_TRUE(flagged.count(name) || trimmed.count(name)) << name;
    }
    // ... and the checker does not simply send everything alone.
    EXPECT_LT(flagged.size(), probes.size() / 4);
}

// The layer's reports by both paths, on the example's gene database and on the N315 genome.
class FastPathReports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() /
                            ("pembrask-fastpath-reports-" + std::to_string(getpid())));
        fs::create_directories(*dir_);
        // The genome as makeblastdb reads it, without -parse_seqids as the layer expects.
        std::string genome, error;
        ASSERT_TRUE(pembrask::genedb::ReadTextFile(
            "/usr/share/doc/ragout/examples/S.Aureus/references/N315.fasta.gz", genome, error))
            << error << " (Debian package ragout-examples)";
        std::ofstream(*dir_ / "N315.fasta") << genome;
        const ProgramRun made = RunProgram(pembrask::LocateProgram("makeblastdb"),
                                           {"-in", (*dir_ / "N315.fasta").string(), "-dbtype",
                                            "nucl", "-out", (*dir_ / "genome").string()});
        ASSERT_EQ(made.status, 0) << made.err;

        // The example's probes, 50-mers tiled along the genome's plus strand (a few of them
        // of low complexity, which DUST masks), probes DUST masks in part (searched
        // concatenated with the filter replayed), records the fast path leaves to the search
        // alone (lower case, an ambiguous base, one DUST masks whole) and a short one.
        std::string bases;
        std::istringstream lines(genome);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line[0] != '>') bases += line;
        }
        probes_ = new std::vector<Probe>(ExampleProbes());
        for (size_t at = 4000; at + 50 <= bases.size() && probes_->size() < 435; at += 9311) {
            probes_->push_back({"tile_" + std::to_string(at + 1), bases.substr(at, 50)});
        }
        for (const Probe& p : MaskedInPart()) probes_->push_back(p);
        probes_->push_back({"lower case", "atgtcggaaaaagaaatttgggaaaaagtgcttgaaattgctcaagaaaa"});
        probes_->push_back({"ambiguous", "ATGTCGGAAAAAGAAATTTGGGAAANAGTGCTTGAAATTGCTCAAGAAAA"});
        probes_->push_back({"short", "ATGTCGGAAAAAGAA"});
        probes_->push_back({"masked", "AAAATCAAACAATCAAAACCAAAATAAAGGGCAACAAAAAGATAACAAAA"});
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        delete probes_;
    }

    // Probes DUST masks in part: in the middle, at the start, at the end, twice.
    static std::vector<Probe> MaskedInPart() {
        return {
            {"masked run", "ACGTTGCAAGGCTTACCGATAGCTAAAAAAAAAAAAAAAAAAAAATCGATGC"},
            {"masked repeat", "GCTAGCATCGATCAGACACACACACACACACACACAGTCGATCGATGCA"},
            {"masked start", "TTTTTTTTTTTTTTTTTTTTATGTCGGAAAAAGAAATTTGGGAAAAAGTG"},
            {"masked end", "TCCAATCTGTCTTTTTTGACGTGTCTAATTGAGAGAGAGAGAGAGAGAGA"},
            {"masked twice", "AAAAAAAAAAAAAAAAAAAAAGCTTGAAATTGCTCAAGCTCTCTCTCTCTCTCTCTCTC"},
        };
    }

    // blastall on `probes`, by the path the environment chooses; the report and the log line.
    static ProgramRun Blastall(const std::string& db, const std::vector<Probe>& probes,
                               std::vector<std::string> environment, std::string& report) {
        const fs::path in = *dir_ / "probes.in", out = *dir_ / "report.out";
        std::ofstream(in) << Fasta(probes);
        environment.push_back("PEMBRASK_BLASTALL_LOG=queries");
        const ProgramRun r = RunProgram(
            std::string(PEMBRASK_BINARY_DIR) + "/tools/blastall/blastall",
            {"-p", "blastn", "-d", db, "-i", in.string(), "-o", out.string()}, environment);
        report = ReadFile(out);
        return r;
    }

    // The report cut into its queries' parts at their program lines.
    static std::vector<std::string> Parts(const std::string& report) {
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < report.size()) {
            size_t next = report.find("\nBLASTN 2.2.26 ", pos);
            next = next == std::string::npos ? report.size() : next + 1;
            out.push_back(report.substr(pos, next - pos));
            pos = next;
        }
        return out;
    }

    static void Compare(const std::string& db) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(reversed ? "reversed order" : "table order");
            std::vector<Probe> probes = *probes_;
            if (reversed) std::reverse(probes.begin(), probes.end());
            std::string exact, fast;
            const ProgramRun e = Blastall(db, probes, {"PEMBRASK_EXACT=1"}, exact);
            ASSERT_EQ(e.status, 0) << e.err;
            EXPECT_NE(e.err.find("one query at a time (PEMBRASK_EXACT is set)"), std::string::npos)
                << e.err;
            const ProgramRun f = Blastall(db, probes, {}, fast);
            ASSERT_EQ(f.status, 0) << f.err;
            // Both kinds of queries occur: some from the concatenated search, some alone.
            // (blastn's warnings, of a query masked whole, come before the tally.)
            const size_t tally = f.err.find("blastall: fast path: ");
            ASSERT_NE(tally, std::string::npos) << f.err;
            size_t queries = 0, concatenated = 0, flagged = 0, ineligible = 0;
            ASSERT_EQ(std::sscanf(f.err.c_str() + tally,
                                  "blastall: fast path: %zu queries, %zu from the concatenated "
                                  "search, %zu flagged and searched alone, %zu searched alone",
                                  &queries, &concatenated, &flagged, &ineligible),
                      4)
                << f.err;
            EXPECT_EQ(queries, probes.size());
            EXPECT_GT(concatenated, probes.size() / 2);
            EXPECT_GT(flagged, 0u);
            EXPECT_GE(ineligible, 3u);
            // The probes masked in part went into the concatenated search (the checker may
            // still send one alone for a word match, as any other).
            size_t maskedAlone = 0;
            for (const Probe& p : MaskedInPart()) {
                if (f.err.find("blastall: alone: " + p.name + ":") != std::string::npos) {
                    ++maskedAlone;
                }
            }
            EXPECT_LE(maskedAlone, 1u) << f.err;
            EXPECT_EQ(f.err.find("DUST masks part"), std::string::npos) << f.err;

            const std::vector<std::string> a = Parts(exact), b = Parts(fast);
            ASSERT_EQ(a.size(), probes.size());
            ASSERT_EQ(b.size(), probes.size());
            for (size_t i = 0; i < probes.size(); ++i) {
                ASSERT_EQ(b[i], a[i]) << "query " << i << ", " << probes[i].name;
            }
            EXPECT_EQ(fast, exact);
        }
    }

    static fs::path* dir_;
    static std::vector<Probe>* probes_;
};

fs::path* FastPathReports::dir_ = nullptr;
std::vector<Probe>* FastPathReports::probes_ = nullptr;

TEST_F(FastPathReports, SameAsOneQueryAtATimeOnTheGeneDatabase) {
    Compare(std::string(PEMBRASK_BINARY_DIR) + "/test-workspace/db/N315");
}

TEST_F(FastPathReports, SameAsOneQueryAtATimeOnTheGenome) {
    Compare((*dir_ / "genome").string());
}

}  // namespace
