// The blastall layer run for real: BLAST+ blastn on the N315 example database that
// scripts/make-workspace builds, checked against blastn's own tabular numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "process/ChildProcess.h"
#include "tools/blastall/LegacyOptions.h"
#include "tools/blastall/QueryFile.h"
#include "tools/blastall/SearchRunner.h"

namespace fs = std::filesystem;

namespace {

// What a program run by the tests did.
struct ProgramRun {
    int exitStatus = -1;  // -1 when it could not start or was killed
    std::string out, err;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    pembrask::ChildOptions options;
    ProgramRun r;
    options.outputText = &r.out;
    options.errorTextLimit = 1 << 20;
    const pembrask::ChildResult result = pembrask::RunChild(program, args, options);
    r.err = result.errorText;
    if (result.started && result.exited) {
        r.exitStatus = result.exitStatus;
    }
    return r;
}

// What a report or the tabular output says about one alignment.
struct Alignment {
    std::string title;
    std::string strands;  // "Plus / Plus" or "Plus / Minus"
    long long qstart = 0, qend = 0, sstart = 0, send = 0;
    long long unmatched = 0;  // columns without '|': mismatches and gaps
    bool operator==(const Alignment& o) const {
        return title == o.title && strands == o.strands && qstart == o.qstart && qend == o.qend &&
               sstart == o.sstart && send == o.send && unmatched == o.unmatched;
    }
};

std::ostream& operator<<(std::ostream& os, const Alignment& a) {
    return os << "[" << a.title << " | " << a.strands << " | q " << a.qstart << "-" << a.qend
              << " s " << a.sstart << "-" << a.send << " | unmatched " << a.unmatched << "]";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        out.push_back(l);
    }
    return out;
}

// Reads the alignments of a legacy report the way a reader of that text would.
std::vector<Alignment> AlignmentsOf(const std::string& report) {
    std::vector<Alignment> out;
    std::string title;
    const auto ls = Lines(report);
    for (size_t i = 0; i < ls.size(); ++i) {
        const std::string& l = ls[i];
        if (l.rfind(">", 0) == 0) {
            title = l.substr(1);
            for (size_t k = i + 1; k < ls.size() && ls[k].find("Length = ") == std::string::npos;
                 ++k) {
                title += " " + ls[k].substr(ls[k].find_first_not_of(' '));
            }
        } else if (l.rfind(" Strand = ", 0) == 0) {
            Alignment a;
            a.title = title;
            a.strands = l.substr(10);
            out.push_back(a);
        } else if (l.rfind("Query: ", 0) == 0 && !out.empty()) {
            std::istringstream row(l.substr(7));
            long long start = 0, end = 0;
            std::string seq;
            row >> start >> seq >> end;
            Alignment& a = out.back();
            if (a.qstart == 0) {
                a.qstart = start;
            }
            a.qend = end;
            const std::string marks =
                ls.at(i + 1).substr(l.size() - seq.size() - std::to_string(end).size() - 1);
            a.unmatched +=
                static_cast<long long>(seq.size()) - std::count(marks.begin(), marks.end(), '|');
            std::istringstream sbjct(ls.at(i + 2).substr(7));
            sbjct >> start >> seq >> end;
            if (a.sstart == 0) {
                a.sstart = start;
            }
            a.send = end;
        }
    }
    return out;
}

class BlastallEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        workspace_ = new fs::path(fs::temp_directory_path() /
                                  ("pembrask-blastall-e2e-" + std::to_string(getpid())));
        fs::remove_all(*workspace_);
        const auto made = RunProgram(std::string(PEMBRASK_SOURCE_DIR) + "/scripts/make-workspace",
                                     {workspace_->string(), PEMBRASK_BINARY_DIR});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }

    static void TearDownTestSuite() {
        fs::remove_all(*workspace_);
        delete workspace_;
    }

    fs::path BlastDir() const { return *workspace_ / "BLAST"; }

    // Probes of the example table by the design note in its last field.
    static std::vector<std::pair<std::string, std::string>> Probes(const std::string& note) {
        std::vector<std::pair<std::string, std::string>> out;  // gene, sequence
        const auto ls = Lines(ReadFile(*workspace_ / "Example" / "N315_Example.txt"));
        for (size_t i = 1; i < ls.size(); ++i) {
            std::vector<std::string> f;
            std::istringstream row(ls[i]);
            std::string field;
            while (std::getline(row, field, '\t')) {
                f.push_back(field);
            }
            if (f.size() >= 7 && f[6].rfind(note, 0) == 0) {
                out.emplace_back(f[1], f[3]);
            }
        }
        return out;
    }

    // Runs the workspace's blastall in the BLAST folder the way a job does.
    ProgramRun Blastall(const std::string& query, std::vector<std::string> extra = {}) const {
        WriteFile(BlastDir() / "1.in", query);
        fs::remove(BlastDir() / "1.out");
        std::vector<std::string> args = {"-p", "blastn", "-d", "../db/N315",
                                         "-i", "1.in",   "-o", "1.out"};
        args.insert(args.end(), extra.begin(), extra.end());
        fs::current_path(BlastDir());
        return RunProgram((BlastDir() / "blastall").string(), args);
    }

    std::string Report() const { return ReadFile(BlastDir() / "1.out"); }

    // The same search by BLAST+ alone, with the legacy defaults spelled out, as a table.
    std::vector<Alignment> Tabular(const std::string& query) const {
        WriteFile(BlastDir() / "t.in", query);
        const auto r = RunProgram(pembrask::LocateProgram("blastn"),
                                  {"-task",
                                   "blastn",
                                   "-db",
                                   (*workspace_ / "db" / "N315").string(),
                                   "-query",
                                   (BlastDir() / "t.in").string(),
                                   "-reward",
                                   "1",
                                   "-penalty",
                                   "-3",
                                   "-gapopen",
                                   "5",
                                   "-gapextend",
                                   "2",
                                   "-word_size",
                                   "11",
                                   "-evalue",
                                   "10",
                                   "-dust",
                                   "20 64 1",
                                   "-soft_masking",
                                   "false",
                                   "-strand",
                                   "both",
                                   "-max_target_seqs",
                                   "500",
                                   "-outfmt",
                                   "6 stitle sstrand qstart qend sstart send mismatch gaps"});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        std::vector<Alignment> out;
        for (const std::string& l : Lines(r.out)) {
            std::vector<std::string> f;
            std::istringstream row(l);
            std::string field;
            while (std::getline(row, field, '\t')) {
                f.push_back(field);
            }
            Alignment a;
            a.title = f.at(0);
            a.strands = f.at(1) == "minus" ? "Plus / Minus" : "Plus / Plus";
            a.qstart = std::stoll(f.at(2));
            a.qend = std::stoll(f.at(3));
            a.sstart = std::stoll(f.at(4));
            a.send = std::stoll(f.at(5));
            a.unmatched = std::stoll(f.at(6)) + std::stoll(f.at(7));
            out.push_back(a);
        }
        return out;
    }

    static fs::path* workspace_;
};

fs::path* BlastallEndToEnd::workspace_ = nullptr;

std::string ReverseComplement(const std::string& s) {
    static const std::map<char, char> pair = {{'A', 'T'}, {'C', 'G'}, {'G', 'C'}, {'T', 'A'}};
    std::string out(s.rbegin(), s.rend());
    for (char& c : out) {
        c = pair.at(c);
    }
    return out;
}

// The gene that the N315 hit-name rule reads: the second word of the first hit line.
std::string FirstHitGene(const std::string& report) {
    const auto at = report.find("\n>");
    if (at == std::string::npos) {
        return {};
    }
    std::istringstream line(report.substr(at + 2, report.find('\n', at + 2) - at - 2));
    std::string locus, gene;
    line >> locus >> gene;
    return gene;
}

TEST_F(BlastallEndToEnd, ReportsAgreeWithBlastPlusTabularNumbers) {
    struct Case {
        std::string what, gene, query;
    };
    const auto candidate = Probes("candidate").at(0);
    const auto other = Probes("candidate").at(9);
    std::vector<Case> cases = {
        {"candidate", candidate.first, candidate.second},
        {"minus strand", other.first, ReverseComplement(other.second)},
        {"strain mismatch", Probes("mismatch").at(0).first, Probes("mismatch").at(0).second},
        {"paralog", Probes("paralog").at(0).first, Probes("paralog").at(0).second},
        {"repeat", Probes("repeat").at(0).first, Probes("repeat").at(0).second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Blastall(c.query);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const auto ours = AlignmentsOf(Report());
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours, Tabular(c.query));
        if (c.what != "repeat") {  // identical copies tie; any of them may come first
            EXPECT_EQ(FirstHitGene(Report()), c.gene);
        }
        EXPECT_EQ(ours.front().strands, c.what == "minus strand" ? "Plus / Minus" : "Plus / Plus");
    }
}

TEST_F(BlastallEndToEnd, ProbesThatShouldFailShowWhy) {
    // A probe of a repeated element aligns in full to every copy; a strain-mismatch probe
    // loses at least two of its 50 letters in its best alignment (a mismatch near an end
    // trims the alignment instead); a paralog probe aligns to the paralog too.
    const auto repeat = AlignmentsOf((Blastall(Probes("repeat").at(0).second), Report()));
    ASSERT_GE(repeat.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(repeat[i].qend - repeat[i].qstart + 1 - repeat[i].unmatched, 50) << repeat[i];
    }

    const auto mismatch = AlignmentsOf((Blastall(Probes("mismatch").at(0).second), Report()));
    ASSERT_FALSE(mismatch.empty());
    const Alignment& best = mismatch.front();
    EXPECT_LE(best.qend - best.qstart + 1 - best.unmatched, 48) << best;

    const auto paralog = AlignmentsOf((Blastall(Probes("paralog").at(0).second), Report()));
    ASSERT_GE(paralog.size(), 2u);
    EXPECT_EQ(paralog.front().unmatched, 0);
    EXPECT_GE(paralog[1].qend - paralog[1].qstart + 1, 40) << paralog[1];
}

// A report cut into its parts, each starting at a line equal to the report's first line.
std::vector<std::string> Parts(const std::string& report) {
    const std::string programLine = report.substr(0, report.find('\n') + 1);
    std::vector<std::string> out;
    size_t start = 0;
    while (start < report.size()) {
        size_t next = report.find("\n" + programLine, start);
        next = next == std::string::npos ? report.size() : next + 1;
        out.push_back(report.substr(start, next - start));
        start = next;
    }
    return out;
}

// Byte for byte, reporting the first line that differs rather than two whole reports.
void ExpectSameText(const std::string& got, const std::string& expected) {
    if (got == expected) {
        return;
    }
    const auto a = Lines(got), b = Lines(expected);
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    ADD_FAILURE() << "line " << i + 1
                  << " differs:\n  got:      " << (i < a.size() ? a[i] : "(end)")
                  << "\n  expected: " << (i < b.size() ? b[i] : "(end)");
}

TEST_F(BlastallEndToEnd, BareSequenceHasAnEmptyTitle) {
    ASSERT_EQ(Blastall(Probes("candidate").at(0).second).exitStatus, 0);
    const std::string text = Report();
    EXPECT_NE(
        text.find(
            "\nQuery= \n         (50 letters)\n\nDatabase: N315 \n           4569 sequences; "),
        std::string::npos);
    EXPECT_EQ(Parts(text).size(), 1u);
}

TEST_F(BlastallEndToEnd, EachRecordGetsTheReportItWouldGetAlone) {
    // Records of the example table named by their line, as a job writes them, with one that
    // has no hits among them and one whose title and sequence are laid out awkwardly. Lines
    // 42 and 47 gain extra hits when BLAST+ searches the records concatenated.
    const auto ls = Lines(ReadFile(*workspace_ / "Example" / "N315_Example.txt"));
    std::vector<std::pair<std::string, std::string>> records;  // title, text
    for (size_t line = 40; line < 60; ++line) {
        std::vector<std::string> f;
        std::istringstream row(ls.at(line - 1));
        for (std::string field; std::getline(row, field, '\t');) {
            f.push_back(field);
        }
        const std::string title = "line_" + std::to_string(line);
        records.emplace_back(title, ">" + title + "\n" + f.at(3) + "\n");
    }
    records.insert(records.begin() + 5,
                   {"line_0 no hits",
                    ">line_0 no hits\nCCGGGCGCCCGGGGCGCGCCCGGCGCGGGCCCGCGCCGGGCCGCGCGGGC\n"});
    const std::string awkward = Probes("paralog").at(0).second;
    records.insert(records.begin() + 12,
                   {"second probe, x", ">  second probe, x \r\n" + awkward.substr(0, 25) + "\r\n" +
                                           awkward.substr(25) + "\r\n"});
    std::string file;
    for (const auto& r : records) {
        file += r.second;
    }

    const auto run = Blastall(file);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string whole = Report();
    const auto got = Parts(whole);
    ASSERT_EQ(got.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].first);
        EXPECT_NE(got[i].find("\nQuery= " + records[i].first + "\n"), std::string::npos);
        EXPECT_EQ(got[i].substr(got[i].rfind('\n', got[i].size() - 2) + 1, 29),
                  "Effective search space used: ");
        ASSERT_EQ(Blastall(records[i].second).exitStatus, 0);
        ExpectSameText(got[i], Report());
    }
    EXPECT_NE(got[5].find("\n ***** No hits found ******\n"), std::string::npos);

    // Shared out over blastn calls of three records each (a large file is shared out the same
    // way), the records keep their reports and their order.
    std::ostringstream shared;
    const auto options = blastall::LegacyOptions::Parse(
        {"-p", "blastn", "-d", (*workspace_ / "db" / "N315").string()});
    blastall::SearchRunner(pembrask::LocateProgram("blastn"), options, 3)
        .Run(blastall::QueryFile::Split(file), shared);
    ExpectSameText(shared.str(), whole);
}

TEST_F(BlastallEndToEnd, FilteredLettersShowAsNAndCountAsMismatches) {
    // 50 bases of N315_0001 (gene positions 1121-1170) with a run of seven A's that DUST
    // filters. Legacy blastall replaced filtered letters by n before the search.
    ASSERT_EQ(Blastall("TTAGGATTGAAGATTTCAGTGCAAAAAAACGTACAAAGTCAATTGCATAT").exitStatus, 0);
    const auto ls = Lines(Report());
    const auto query = std::find_if(
        ls.begin(), ls.end(), [](const std::string& l) { return l.rfind("Query: ", 0) == 0; });
    ASSERT_NE(query, ls.end());
    const auto at = query->find("nnnnnnn");
    ASSERT_NE(at, std::string::npos) << *query;
    EXPECT_EQ((query + 1)->substr(at, 7), std::string(7, ' '));
    const auto bars = std::count((query + 1)->begin(), (query + 1)->end(), '|');
    EXPECT_NE(std::find(ls.begin(), ls.end(),
                        " Identities = " + std::to_string(bars) + "/50 (" +
                            std::to_string(bars * 2) + "%)"),
              ls.end());
}

TEST_F(BlastallEndToEnd, NoHits) {
    // GC-rich beyond anything in this AT-rich genome: no word of it occurs.
    ASSERT_EQ(Blastall("CCGGGCGCCCGGGGCGCGCCCGGCGCGGGCCCGCGCCGGGCCGCGCGGGC").exitStatus, 0);
    const std::string text = Report();
    EXPECT_NE(text.find("done\n\n ***** No hits found ******\n\n\n  Database: N315\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("\n>"), std::string::npos);
}

// A scoring blastn cannot compute statistics for finds nothing, and blastn says why on
// standard error while it exits with 0: that reaches blastall's caller, beside the report.
TEST_F(BlastallEndToEnd, BlastnsWarningsReachStandardError) {
    const std::string probe = Probes("candidate").at(0).second;
    const auto run = Blastall(probe, {"-r", "5", "-q", "-1"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("Warning: [blastn]"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Could not calculate ungapped Karlin-Altschul parameters"),
              std::string::npos)
        << run.err;
    EXPECT_NE(Report().find("No hits found"), std::string::npos);
    // A search without trouble says nothing.
    EXPECT_EQ(Blastall(probe).err, "");
}

TEST_F(BlastallEndToEnd, ErrorsGiveOneLineAndNoReport) {
    const std::string probe = Probes("candidate").at(0).second;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-Z", "3"}, "unknown option -Z"},
        {{"-p", "blastx"}, "blastx"},
        {{"-d", "../db/NOPE"}, "NOPE"},
        {{"-i", "missing.in"}, "missing.in"},
    };
    for (const auto& [extra, mentions] : cases) {
        const auto run = Blastall(probe, extra);
        EXPECT_NE(run.exitStatus, 0) << mentions;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(mentions), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(BlastDir() / "1.out")) << mentions;
    }
}

TEST_F(BlastallEndToEnd, HelpNamesEveryOption) {
    for (const char* flag : {"--help", "-h"}) {
        const auto run = RunProgram((BlastDir() / "blastall").string(), {"-p", "blastn", flag});
        EXPECT_EQ(run.exitStatus, 0) << flag;
        EXPECT_EQ(run.err, "");
        for (char option : std::string("pdioaeWFrqGESvbm")) {
            EXPECT_NE(run.out.find(std::string("\n  -") + option + "  "), std::string::npos)
                << option;
        }
        EXPECT_NE(run.out.find("one query at a time"), std::string::npos);
        EXPECT_NE(run.out.find("BATCH_SIZE=1"), std::string::npos);
    }
}

TEST_F(BlastallEndToEnd, WorkspaceIsLeftAloneWhenUpToDate) {
    const fs::path index = *workspace_ / "db" / "N315.nal";  // makedb's alias
    const auto before = fs::last_write_time(index);
    const auto again = RunProgram(std::string(PEMBRASK_SOURCE_DIR) + "/scripts/make-workspace",
                                  {workspace_->string(), PEMBRASK_BINARY_DIR});
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(fs::last_write_time(index), before);
    for (const char* p : {"BLAST/blastall", "Example/N315_Example.txt", "Outputs"}) {
        EXPECT_TRUE(fs::exists(*workspace_ / p)) << p;
    }
}

}  // namespace
