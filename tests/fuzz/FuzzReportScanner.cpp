// Scanning a blastall report of arbitrary text for a probe of any length from 1 to 200.
// Byte 0 picks the probe length, byte 1 the strand settings, the database (which decides how
// hit names are cut) and a rule-number variant; the rest is the report. Each report is
// scanned with and without the trace that `explain` prints, which must not change the verdict.

#include <cstdint>
#include <string>
#include <string_view>

#include "pipeline/judging/ReportScanner.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace pembrask;
using namespace pembrask::fuzz;

namespace {

RunSettings SettingsFrom(uint8_t byte) {
    RunSettings settings = DefaultSettings();
    // 3 is no strand at all: no alignment qualifies.
    settings.SensitivityStrand = byte & 3;
    settings.SpecStrand = (byte >> 2) & 3;
    static const char* const kDatabases[] = {"db/N315",   "db/COL",   "Ecoli_K12", "x/MW2",
                                             "NC_002745", "db/other", "",          "db/"};
    settings.BlastDataLib = kDatabases[(byte >> 4) & 7];
    if (byte & 0x80) {
        // Rule numbers at the edges of what a user can store: the rules wrap as 32-bit.
        settings.SpecProbePos = byte & 1 ? 100 : INT32_MIN;
        settings.SensitivityProbePos = byte & 2 ? 0 : INT32_MAX;
        settings.FiveEndMatches = -1;
        settings.ThreeEndMatches = INT32_MAX;
        settings.LongestContigMatch = byte & 4 ? INT32_MIN : 1000;
        settings.TotalMismatches = INT32_MAX;
        settings.ProbePosMismatches = INT32_MIN;
    }
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t probeLength = 1 + data[0] % 200;
    const RunSettings settings = SettingsFrom(data[1]);
    const std::string_view report = AsText(data + 2, size - 2);

    const ScanOutcome plain = ScanReport(report, probeLength, settings, false);
    const ScanOutcome traced = ScanReport(report, probeLength, settings, true);

    FUZZ_CHECK(plain.result == traced.result && plain.hitSummary == traced.hitSummary &&
                   plain.unreadableReason == traced.unreadableReason &&
                   plain.verdict == traced.verdict && plain.reason == traced.reason,
               "the trace changed the outcome");
    FUZZ_CHECK((plain.result == ScanResult::Passed) == (plain.verdict == Verdict::Passed),
               "a verdict that contradicts the result");
    FUZZ_CHECK(plain.judged.empty(), "judged alignments kept without a trace");
    FUZZ_CHECK(traced.hitSummary.size() <= kHitNameCapacity, "a hit name beyond its capacity");

    const auto& judged = traced.judged;
    for (size_t i = 0; i < judged.size(); ++i) {
        const JudgedAlignment& j = judged[i];
        FUZZ_CHECK(j.sensitivityRule == (i == 0), "the first alignment has the sensitivity rule");
        FUZZ_CHECK(j.trace.sensitivityRule == j.sensitivityRule, "the trace names another rule");
        FUZZ_CHECK(j.record.probeLength == probeLength, "the probe length of an alignment");
        FUZZ_CHECK(j.record.hitName.size() <= kHitNameCapacity, "a hit name beyond capacity");
        FUZZ_CHECK(j.trace.accepted == (j.trace.reason == Reason::None),
                   "accepted, yet with a reason");
        // The first rejection ends the scan.
        FUZZ_CHECK(j.trace.accepted || i + 1 == judged.size(), "judged on after a rejection");
    }
    switch (traced.result) {
        case ScanResult::Passed:
            FUZZ_CHECK(!judged.empty() && judged.back().trace.accepted,
                       "passed without an accepted alignment");
            FUZZ_CHECK(traced.verdict == Verdict::Passed && traced.reason == Reason::None,
                       "passed with another verdict or a reason");
            FUZZ_CHECK(traced.unreadableReason.empty(), "passed, yet unreadable");
            break;
        case ScanResult::Failed:
            FUZZ_CHECK(judged.empty() || !judged.back().trace.accepted,
                       "failed after accepting its last alignment");
            FUZZ_CHECK(judged.empty() ? traced.verdict == Verdict::None
                                      : traced.reason == judged.back().trace.reason &&
                                            traced.reason != Reason::None,
                       "a failed probe's verdict is not its rejection's");
            FUZZ_CHECK(traced.unreadableReason.empty(), "failed, yet unreadable");
            break;
        case ScanResult::Unreadable:
            FUZZ_CHECK(!traced.unreadableReason.empty(), "unreadable without a reason");
            FUZZ_CHECK(traced.verdict == Verdict::Failed && traced.reason == Reason::None,
                       "an unreadable report's verdict");
            for (const JudgedAlignment& j : judged) {
                FUZZ_CHECK(j.trace.accepted, "unreadable after a rejection");
            }
            break;
    }
    return 0;
}
