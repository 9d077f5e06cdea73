// The report scanner over a large report: a 60-base probe with tens of thousands of hits, as
// a repetitive genome or a permissive E-value gives, scanned to its end (every alignment is
// accepted, so nothing ends the scan early).

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "pipeline/judging/ReportScanner.h"

namespace {

using namespace pembrask;

constexpr int32_t kProbeLength = 60;
constexpr size_t kReportBytes = 64u << 20;

std::string RandomBases(std::mt19937& random, size_t count) {
    static const char kBases[] = "acgt";
    std::string bases(count, 'a');
    for (char& base : bases) base = kBases[random() % 4];
    return bases;
}

// One alignment in the layout of blastall 2.2.x: score lines, strand line, one block.
void AppendAlignment(std::string& report, std::mt19937& random, int queryStart, int queryEnd,
                     const char* strand, bool mismatch) {
    const size_t columns = static_cast<size_t>(queryEnd - queryStart + 1);
    std::string match(columns, '|');
    // Never in the first column.
    if (mismatch) match[1 + random() % (columns - 1)] = ' ';
    const int subject = static_cast<int>(1 + random() % 2000000);
    std::string query = "Query: " + std::to_string(queryStart);
    std::string sbjct = "Sbjct: " + std::to_string(subject);
    const size_t width = std::max(query.size(), sbjct.size()) + 1;
    query.resize(width, ' ');
    sbjct.resize(width, ' ');
    report += " Score = 32.2 bits (16), Expect = 1.6\r\n Identities = " + std::to_string(columns) +
              "/" + std::to_string(columns) + " (100%)\r\n Strand = " + strand + "\r\n\r\n" +
              std::string(width + columns, ' ') + "\r\n" + query + RandomBases(random, columns) +
              " " + std::to_string(queryEnd) + "\r\n" + std::string(width, ' ') + match + "\r\n" +
              sbjct + RandomBases(random, columns) + " " +
              std::to_string(subject + static_cast<int>(columns) - 1) + "\r\n\r\n\r\n";
}

// A report whose first hit is the probe's own target (a whole-length match) and whose other
// alignments are short matches of the 5' half, which the specificity rule accepts with the
// default settings (qs 20 to 25, so that the 5' score reaches its limit of 189, and at most
// 17 columns ending before the 3' region, which begins after 42).
std::string LargeReport() {
    std::mt19937 random(20260101);
    std::string report =
        "BLASTN 2.2.4 [Aug-26-2002]\r\n\r\n\r\nQuery= probe\r\n         (60 letters)\r\n\r\n"
        "Database: db/N315\r\n           1 sequences; 2,839,469 total letters\r\n\r\n"
        "Searching..done\r\n\r\n";
    int hit = 0;
    while (report.size() < kReportBytes) {
        ++hit;
        report += ">SA" + std::to_string(hit) + " hypothetical protein, locus " +
                  std::to_string(hit * 7) +
                  "\r\n          Length = " + std::to_string(500 + random() % 3000) + "\r\n\r\n";
        if (hit == 1) {
            AppendAlignment(report, random, 1, kProbeLength, "Plus / Plus", false);
            continue;
        }
        const int alignments = 1 + static_cast<int>(random() % 2);
        for (int i = 0; i < alignments; ++i) {
            const int start = 20 + static_cast<int>(random() % 6);
            const int end = start + 11 + static_cast<int>(random() % 6);
            AppendAlignment(report, random, start, end,
                            random() % 4 == 0 ? "Plus / Minus" : "Plus / Plus", random() % 2 == 0);
        }
    }
    report += "  Database: db/N315\r\n    Posted date:  Jan 1, 2002  1:00 PM\r\n";
    return report;
}

void Scan(benchmark::State& state, int32_t strand) {
    static const std::string report = LargeReport();
    RunSettings settings = DefaultSettings();
    settings.SensitivityStrand = strand;
    settings.SpecStrand = strand;
    for (auto _ : state) {
        ScanOutcome outcome = ScanReport(report, kProbeLength, settings);
        if (outcome.result != ScanResult::Passed) {
            state.SkipWithError("the generated report did not pass: the scan ended early");
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * report.size()));
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(report.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["report_MB"] = static_cast<double>(report.size()) / 1e6;
}

void BM_ScanPlusPlus(benchmark::State& state) {
    Scan(state, 1);
}
void BM_ScanAllStrands(benchmark::State& state) {
    Scan(state, 0);
}

BENCHMARK(BM_ScanPlusPlus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAllStrands)->Unit(benchmark::kMillisecond);

}  // namespace
