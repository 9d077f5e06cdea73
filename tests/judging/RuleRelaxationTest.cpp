// What would have let a rejected alignment pass: the setting behind the test that fired and its
// smallest accepting value, every other setting unchanged.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "pipeline/judging/RuleRelaxation.h"

using namespace pembrask;

namespace {

HitRecord Record(int32_t L, int32_t qs, int32_t qe, int32_t M = 0, int32_t M3 = 0, int32_t R = 1,
                 int32_t S = 0) {
    HitRecord record;
    record.probeLength = L;
    record.queryStart = qs;
    record.queryEnd = qe;
    record.mismatchCount = M;
    record.threePrimeMismatchCount = M3;
    record.longestMatchRun = R;
    record.mismatchPositionSum = S;
    return record;
}

// 50-base probes with the default settings unless a case changes one.
TEST(RuleRelaxationTest, NamesTheSettingBehindTheTestAndItsSmallestAcceptingValue) {
    struct Case {
        const char* name;
        bool sensitivity;
        HitRecord record;
        std::string text;  // empty: the rule accepts the alignment
        std::function<void(RunSettings&)> adjust = nullptr;
    } cases[] = {
        // c = 42 * 21 = 882 > b = 67 * 13 = 871; 68 * 13 = 884.
        {"late start", true, Record(50, 42, 50), "accepted with Total Mismatches at 68 or more"},
        // The last base uncovered: d = PPM * 25 / 100 must reach 1.
        {"short of the 3' end", true, Record(50, 1, 49),
         "accepted with Probe Pos Mismatches at 4 or more"},
        // Score and tail both fire: raising the score limit alone cannot accept it.
        {"late and short", true, Record(50, 42, 49),
         "no value of Total Mismatches would accept it (tried up to 100)"},
        {"no 5' part", true, Record(50, 1, 50),
         "no value of Total Mismatches would accept it (tried up to 100)",
         [](RunSettings& s) { s.SensitivityProbePos = 100; }},
        // span 20 > u = 15; u = pc * 50 / 100 must reach 20.
        {"too long", false, Record(50, 20, 40, 2, 1, 12),
         "accepted with Longest Contig Match at 40 or more"},
        // A run of 25 ended by a mismatch needs u = 25.
        {"long run", false, Record(50, 20, 34, 1, 0, 25),
         "accepted with Longest Contig Match at 50 or more"},
        // k = 50 - 35 - 1 = 14 >= g = 8 fires first; g reaches 15 at 94, but then the 5' score
        // c = 2 < b = 136 rejects.
        {"3' matches, then the 5' score", false, Record(50, 1, 50, 2, 1),
         "no value of 3' End Matches would accept it (tried up to 100)"},
        // k = 40 - 35 - 0 = 5 >= g = (20 * 16) / 100 = 3; g = 6 needs 38.
        {"3' matches", false, Record(50, 20, 40, 0, 0, 1),
         "accepted with 3' End Matches at 38 or more",
         [](RunSettings& s) {
             s.ThreeEndMatches = 20;
             s.LongestContigMatch = 100;
         }},
        // c = Tri(5) = 15 < b = 136; b = (34 - 34 * F / 100) * 17 is 0 only at F = 100.
        {"5' part too good", false, Record(50, 5, 34), "accepted with 5' End Matches at 100 or more",
         [](RunSettings& s) { s.LongestContigMatch = 100; }},
        // Both Score tests follow "5' End Matches": the span limit 2 * F * 50 / 100 reaches the
        // span 49 at 49, but the 5' score c = 1 + 30 stays below b = (34 - 34 * F / 100) * 17
        // until F = 98.
        {"5' score and span", false, Record(50, 1, 50, 40, 10, 1),
         "accepted with 5' End Matches at 98 or more",
         [](RunSettings& s) {
             s.FiveEndMatches = 40;
             s.ThreeEndMatches = 100;
             s.LongestContigMatch = 100;
         }},
        {"accepted", false, Record(50, 20, 34, 1, 0, 10), ""},
    };
    for (const Case& c : cases) {
        RunSettings settings = DefaultSettings();
        if (c.adjust) c.adjust(settings);
        const auto relaxation = RelaxationFor(settings, c.record, c.sensitivity);
        EXPECT_EQ(relaxation ? RelaxationText(*relaxation, settings, c.record) : "", c.text)
            << c.name;
    }
}

// Against the rule itself, on many alignments: the value found accepts, and nothing between the
// setting's own value and it does; when none is found, no value the setting allows accepts.
TEST(RuleRelaxationTest, NoSmallerValueAcceptsAndTheOneNamedDoes) {
    std::mt19937 random(20);
    int found = 0;
    int none = 0;
    for (int i = 0; i < 4000; ++i) {
        const int32_t L = std::uniform_int_distribution<int32_t>(15, 80)(random);
        const int32_t qs = std::uniform_int_distribution<int32_t>(1, L)(random);
        const int32_t qe = std::uniform_int_distribution<int32_t>(qs, L)(random);
        const int32_t span = qe - qs;
        const int32_t M = std::uniform_int_distribution<int32_t>(0, span / 3)(random);
        const int32_t M3 = std::uniform_int_distribution<int32_t>(0, M)(random);
        const int32_t R = std::uniform_int_distribution<int32_t>(1, span + 1)(random);
        const int32_t S = std::uniform_int_distribution<int32_t>(0, M * span)(random);
        const HitRecord record = Record(L, qs, qe, M, M3, R, S);
        RunSettings settings = DefaultSettings();
        settings.ProbePosMismatches = std::uniform_int_distribution<int32_t>(0, 30)(random);
        const bool sensitivity = i % 2 == 0;
        const auto relaxation = RelaxationFor(settings, record, sensitivity);
        if (!relaxation) continue;
        int32_t RunSettings::*field = relaxation->setting->integer;
        const int32_t own = settings.*field;
        const int32_t last =
            relaxation->value ? *relaxation->value : relaxation->setting->maximum;
        for (int32_t value = own; value <= last; ++value) {
            RunSettings trial = settings;
            trial.*field = value;
            const bool accepted = (sensitivity ? SensitivityRule(trial, record)
                                               : SpecificityRule(trial, record))
                                      .Accepted();
            ASSERT_EQ(accepted, relaxation->value && value == last)
                << "L " << L << " qs " << qs << " qe " << qe << " M " << M << " M3 " << M3
                << " R " << R << " S " << S << ": " << relaxation->setting->name << " " << value;
        }
        ++(relaxation->value ? found : none);
    }
    // Both kinds of answer were tried often.
    EXPECT_GT(found, 200);
    EXPECT_GT(none, 50);
}

}  // namespace
