/*
 * Compares DustIntervals with the dustmasker program. RecordMaker builds the records, which go
 * into one FASTA file in a temporary folder. After one dustmasker run, ParseIntervals groups its
 * interval output by record name, and each record's intervals from DustIntervals must match. The
 * test is skipped when the executable is not found. The same check runs once with dustmasker's
 * default settings and once with other values.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/DustMask.h"

// The masker against the real dustmasker: a few thousand made-up records, every kind of
// stretch the filter cares about planted in random bases, masked by one dustmasker run.

namespace {

using pembrask::DustInterval;
using Intervals = std::vector<DustInterval>;

// mt19937 is deterministic for a given seed, so the same seed yields the same records on every
// run. A mismatch can therefore be reproduced.
class RecordMaker {
public:
    explicit RecordMaker(uint32_t seed) : random_(seed) {}

    // Pieces are appended until the length is reached or passed, then the string is cut back to
    // length, so the last piece may be truncated.
    std::string Make(size_t length) {
        std::string s;
        while (s.size() < length) AddPiece(s);
        s.resize(length);
        // About one record in ten is lowered from a random index to the end. An index of 0 lowers
        // the whole record.
        if (Below(10) == 0) {  // some records in lower case, wholly or in part
            const size_t from = Below(length);
            // OR-ing with 0x20 turns ASCII capitals, N included, into lower case and leaves
            // lower-case letters unchanged.
            for (size_t i = from; i < length; ++i) s[i] = static_cast<char>(s[i] | 0x20);
        }
        return s;
    }

private:
    // n must not be zero, since the modulo would divide by zero. Make is only called with lengths
    // of at least 1.
    size_t Below(size_t n) { return static_cast<size_t>(random_() % n); }
    char Base() { return "ACGT"[Below(4)]; }

    // Each of the 20 kinds is equally likely. The thresholds give the shares: 7/20 random bases,
    // 3/20 single-base runs, 4/20 tandem repeats, 2/20 two-letter mixes, 2/20 codes among bases,
    // 1/20 N runs and 1/20 bases with scattered N.
    void AddPiece(std::string& s) {
        const size_t kind = Below(20);
        if (kind < 7) {  // random bases
            for (size_t n = 1 + Below(40); n > 0; --n) s += Base();
        } else if (kind < 10) {  // a run of one base, long enough to fill windows sometimes
            // Only kind 9 allows runs of up to 150 bases, which is longer than the default 64-base
            // window. Kinds 7 and 8 stay at 30 or fewer.
            s.append(1 + Below(kind == 9 ? 150 : 30), Base());
        } else if (kind < 14) {  // a short tandem repeat, now and then with a point change
            std::string unit;
            // Units are 2 to 6 letters long, and about one letter in eight is an N.
            for (size_t n = 2 + Below(5); n > 0; --n) unit += Below(8) == 0 ? 'N' : Base();
            const size_t copies = 2 + Below(25);
            for (size_t i = 0; i < copies * unit.size(); ++i) {
                // Index i cycles through the unit. About one letter in twelve becomes a random
                // base instead, which is the point change.
                s += Below(12) == 0 ? Base() : unit[i % unit.size()];
            }
        } else if (kind < 16) {  // two letters only
            const char a = Base(), b = Base();
            for (size_t n = 5 + Below(60); n > 0; --n) s += Below(2) ? a : b;
        } else if (kind < 18) {  // ambiguity codes and U among bases
            for (size_t n = 1 + Below(20); n > 0; --n) {
                s += Below(3) == 0 ? "RYKMSWBDHVU"[Below(11)] : Base();
            }
        } else if (kind == 18) {  // N: single, short runs, runs longer than the window
            const size_t r = Below(6);
            // For r of 0 to 2 this appends a single N, for 3 or 4 it appends 2 to 21 N, and for 5
            // it appends 60 to 89 N, which can exceed a 64-base window.
            s.append(r < 3 ? 1 : r < 5 ? 2 + Below(20) : 60 + Below(30), 'N');
        } else {  // a stretch of random bases and single N, as a rescan reads them
            for (size_t n = 3 + Below(30); n > 0; --n) s += Below(4) == 0 ? 'N' : Base();
        }
    }

    std::mt19937 random_;
};

// A header keys its record by the text between '>' and the first space. With no space, npos - 1
// makes substr take the rest of the line. Indexing the map creates the entry, so a record that
// dustmasker did not mask still gets an empty list.
std::map<std::string, Intervals> ParseIntervals(const std::string& text) {
    std::map<std::string, Intervals> records;
    std::istringstream lines(text);
    std::string line;
    Intervals* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line[0] == '>') {
            current = &records[line.substr(1, line.find(' ') - 1)];
            continue;
        }
        DustInterval i{};
        char dash = 0;
        std::istringstream fields(line);
        // A line before any header, or one not of the form number, dash, number, is reported as a
        // failure rather than skipped.
        if (current != nullptr && fields >> i.first >> dash >> i.last && dash == '-') {
            current->push_back(i);
        } else {
            ADD_FAILURE() << "unexpected dustmasker line: " << line;
        }
    }
    return records;
}

std::string Show(const Intervals& intervals) {
    std::ostringstream text;
    for (const DustInterval& i : intervals) text << i.first << " - " << i.last << "; ";
    return text.str();
}

void CompareWithDustmasker(int level, int window, int linker) {
    const QString dustmasker = QStandardPaths::findExecutable(QStringLiteral("dustmasker"));
    if (dustmasker.isEmpty()) GTEST_SKIP() << "dustmasker is not on PATH (ncbi-blast+)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fasta = dir.filePath(QStringLiteral("records.fa")).toStdString();

    RecordMaker maker(20060101);
    std::vector<std::string> records;
    // This gives 3000 records of 10 to 300 bases (i % 291 runs from 0 to 290), then lengths 1 to
    // 9, then twelve long records from 2000 to 6400 bases.
    for (int i = 0; i < 3000; ++i) records.push_back(maker.Make(10 + i % 291));
    for (size_t length = 1; length < 10; ++length) records.push_back(maker.Make(length));
    for (int i = 0; i < 12; ++i) records.push_back(maker.Make(2000 + 400 * i));
    {
        // The stream lives in its own block so the file is flushed and closed before dustmasker
        // opens it.
        std::ofstream out(fasta);
        for (size_t r = 0; r < records.size(); ++r) {
            out << ">r" << r << "\n";
            // Sequence lines are wrapped at 80 letters.
            for (size_t at = 0; at < records[r].size(); at += 80) {
                out << records[r].substr(at, 80) << "\n";
            }
        }
        ASSERT_TRUE(out.good());
    }

    QProcess run;
    run.start(dustmasker,
              {QStringLiteral("-in"), QString::fromStdString(fasta), QStringLiteral("-outfmt"),
               QStringLiteral("interval"), QStringLiteral("-level"), QString::number(level),
               QStringLiteral("-window"), QString::number(window), QStringLiteral("-linker"),
               QString::number(linker)});
    // This waits at most 120000 ms. A timeout fails the test instead of hanging it.
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const std::map<std::string, Intervals> expected =
        ParseIntervals(run.readAllStandardOutput().toStdString());
    // Each header creates an entry, so the sizes are equal only if dustmasker wrote a header for
    // every record.
    ASSERT_EQ(expected.size(), records.size());

    size_t masked = 0, mismatches = 0;
    for (size_t r = 0; r < records.size(); ++r) {
        const auto found = expected.find("r" + std::to_string(r));
        ASSERT_NE(found, expected.end()) << "no dustmasker record r" << r;
        const Intervals got = pembrask::DustIntervals(records[r], level, window, linker);
        masked += found->second.empty() ? 0 : 1;
        // Only the first ten mismatches are printed, but the count keeps growing past ten.
        if (got != found->second && ++mismatches <= 10) {
            ADD_FAILURE() << "record r" << r << " " << records[r] << "\n ours:       " << Show(got)
                          << "\n dustmasker: " << Show(found->second);
        }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << records.size() << " records";
    // The records are worth comparing only if both masked and unmasked ones are among them.
    EXPECT_GT(masked, records.size() / 4);
    EXPECT_LT(masked, records.size());
}

TEST(DustIntervals, EqualDustmaskersOnThousandsOfRecords) {
    CompareWithDustmasker(20, 64, 1);
}

TEST(DustIntervals, EqualDustmaskersWithOtherSettings) {
    // All three settings differ from the defaults, linker included.
    CompareWithDustmasker(12, 40, 3);
}

}  // namespace
