// The rules' arithmetic of an explanation: what `explain --detail` adds and the window's pane
// folds away, and the JSON lines of `explain --json`.

#include <ostream>

#include "base/JsonString.h"
#include "pipeline/judging/ExplainText.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/judging/RuleRelaxation.h"
#include "pipeline/judging/Verdict.h"

namespace pembrask {

namespace {

// JSON's bare boolean words; the detail text uses them too, so the tail and 3' conditions read the
// same in both outputs.
const char* YesNo(bool value) {
    return value ? "true" : "false";
}

std::string Number(int32_t value) {
    return std::to_string(value);
}

// A reason as the JSON has always numbered it: the span test is counted as "Score" there, as
// in the status text.
int ReasonNumber(Reason reason) {
    // Every other reason keeps its own enum value. Only Span is folded into Score, so a consumer
    // of the JSON never sees a number for Span.
    return static_cast<int>(reason == Reason::Span ? Reason::Score : reason);
}

// Finds the setting's description from the member pointer and formats it through NamedSetting as
// the quoted caption followed by the current value in parentheses.
std::string Named(int32_t RunSettings::*field, const RunSettings& settings) {
    return NamedSetting(SettingOf(field), settings);
}

// Which test of the rule decided, in the rule's letters.
std::string Decision(const JudgedAlignment& judged) {
    const RuleTrace& t = judged.trace;
    if (t.accepted) return "accepted";
    // This is checked before the rule split because both rules reject by Score when a = 0. Without
    // it, that case would be misreported as "c > b" or "c < b" against a limit that does not
    // exist.
    if (!t.scoreLimit) return "rejected (Score): a = 0 leaves the rule without a score limit";
    if (judged.sensitivityRule) {
        // The sensitivity rule rejects only by Score or Condition, so any other reason here can
        // only be the tail condition.
        if (t.reason == Reason::Score) return "rejected (Score): c > b";
        return "rejected (Condition): the tail condition d < M3 + L - qe holds";
    }
    // Condition, Score and Span are named explicitly; Length is left to the default. Span is shown
    // as "Score", as in the JSON and the status text.
    switch (t.reason) {
        case Reason::Condition:
            return "rejected (Condition): at least g positions beyond t match";
        case Reason::Score:
            return "rejected (Score): c < b";
        case Reason::Span:
            return "rejected (Score): span > span limit";
        default:
            return "rejected (Length): u < longest match run or u < span";
    }
}

// What the letters of a rule stand for, with the settings that make them.
void PrintLegend(std::ostream& out, bool sensitivity, const RunSettings& s) {
    // The formulas mirror the integer arithmetic of the rules, including truncating division, and
    // each setting is shown with its current value. The sensitivity legend defines t from
    // SpecProbePos because M3 is counted beyond that same boundary.
    if (sensitivity) {
        out << "\nThe sensitivity rule (the first alignment: the probe on its own target):\n"
               "  L   the probe's length; qs, qe the first and last probe positions aligned\n"
               "  a   the length of the probe's 5' part: L - L * "
            << Named(&RunSettings::SensitivityProbePos, s)
            << " / 100\n"
               "  b   the mismatch weight allowed: "
            << Named(&RunSettings::TotalMismatches, s)
            << " * ((a + 1) / 2)\n"
               "  c   the alignment's mismatch weight: qs * (qs / 2), the positions before the\n"
               "      alignment, plus the sum of the positions of its mismatches; c > b rejects\n"
               "  d   the 3' mismatches allowed: "
            << Named(&RunSettings::ProbePosMismatches, s)
            << " * (L - a) / 100\n"
               "  t   the 3' end starts after position t = L - L * "
            << Named(&RunSettings::SpecProbePos, s)
            << " / 100 + 1\n"
               "  the tail condition: d < M3 + L - qe, the 3' mismatches (M3, beyond t) and the\n"
               "      positions after the alignment's end outnumber d; it rejects\n";
        // Only one legend is printed per call; the caller asks for each rule separately.
        return;
    }
    // Here a is built from SpecProbePos, the same setting that gives the boundary, so t works out
    // to a + 1.
    out << "\nThe specificity rule (every later alignment: the probe elsewhere):\n"
           "  L   the probe's length; qs, qe the first and last probe positions aligned\n"
           "  a   the length of the probe's 5' part: L - L * "
        << Named(&RunSettings::SpecProbePos, s)
        << " / 100\n"
           "  b   the least 5' mismatch weight of a harmless alignment: (a - a * "
        << Named(&RunSettings::FiveEndMatches, s)
        << " / 100) * ((a + 1) / 2)\n"
           "  c   the alignment's 5' mismatch weight: each of positions 1 to a that it leaves\n"
           "      unaligned counts its position number, each mismatch inside it counts 1;\n"
           "      c < b, too good a match on the 5' part, rejects\n"
           "  g   the 3' matches allowed: "
        << Named(&RunSettings::ThreeEndMatches, s)
        << " * (L - a) / 100; matching g or more positions beyond t (the 3' condition,\n"
           "      counted as qe - max(t, qs) - M3) rejects\n"
           "  t   the 3' end starts after position t = a + 1\n"
           "  span  qe - qs, one less than the positions the alignment covers; more than the\n"
           "      span limit 2 * \"5' End Matches\" * L / 100 rejects\n"
           "  u   the longest run of matches allowed: "
        << Named(&RunSettings::LongestContigMatch, s)
        << " * L / 100;\n"
           "      u < span or u < the longest match run rejects. The longest match run counts\n"
           "      only runs that a mismatch ended: without a mismatch inside, it is 1 and the\n"
           "      span decides\n";
}

// The word for a missing value depends on the output: "undefined" in the text and "null" in the
// JSON, which keeps each JSON line valid.
std::string OptionalNumber(const std::optional<int32_t>& value, const char* none) {
    return value ? std::to_string(*value) : none;
}

// "longest match run 12", or what 1 means when no mismatch ended a run.
std::string LongestRun(const HitRecord& r) {
    // With no mismatch, longestMatchRun holds 1 rather than a real run length, so printing the
    // number would mislead; the span is named as the deciding measure instead.
    if (r.mismatchCount == 0) return "no mismatch inside, so its span decides";
    return "longest run ended by a mismatch " + Number(r.longestMatchRun);
}

}  // namespace

// Prints a header with L and t, then one block per judged alignment in the report's order, then a
// legend only for each rule that judged something. A report judged only by the sensitivity rule
// gets one legend, and a report with no judged alignment gets only the header and a closing line.
// The header's t uses SpecProbePos, which is the boundary the 3' mismatch count M3 is measured
// against for both rules.
void WriteRuleDetail(std::ostream& out, const ExplainedProbe& probe, const RunSettings& settings,
                     const ScanOutcome& outcome) {
    out << "The rules' arithmetic (L " << probe.length << "; 3' end beyond t = "
        << RegionBoundary(probe.length, settings.SpecProbePos) << "; strands: sensitivity "
        << settings.SensitivityStrand << ", specificity " << settings.SpecStrand << "):\n";
    // Alignments are numbered from 1 in the report's order, matching the numbered list that
    // WriteExplanation prints.
    int number = 0;
    for (const JudgedAlignment& judged : outcome.judged) {
        const HitRecord& r = judged.record;
        const RuleTrace& t = judged.trace;
        // The hit name is printed quoted and escaped as a JSON string, so blanks or quotes in a
        // title stay visible.
        out << "\nAlignment " << ++number << ", hit " << JsonString(r.hitName) << ", judged by the "
            << (judged.sensitivityRule ? "sensitivity" : "specificity") << " rule\n"
            << "  measured: L " << r.probeLength << ", qs " << r.queryStart << ", qe " << r.queryEnd
            << ", mismatch position sum " << r.mismatchPositionSum << ", " << LongestRun(r)
            << ", mismatch count " << r.mismatchCount << ", 3' mismatch count "
            << r.threePrimeMismatchCount << "\n"
            << "  numbers:  a " << t.fivePrimeLength << ", b " << OptionalNumber(t.scoreLimit, "undefined") << ", c "
            << t.score;
        // Only the fields of the rule that ran are printed; the trace's other fields still hold
        // their defaults.
        if (judged.sensitivityRule) {
            out << ", d " << t.threePrimeMismatchLimit << ", tail condition " << YesNo(t.tailCondition) << "\n";
        } else {
            out << ", g " << t.threePrimeMatchLimit << ", 3' condition " << YesNo(t.threePrimeCondition) << ", span "
                << t.span << ", span limit " << t.spanLimit << ", u " << t.longestMatchLimit << "\n";
        }
        out << "  " << Decision(judged) << "\n";
        // A relaxation line is added only when RelaxationFor returns a value for this alignment.
        if (const auto relaxation = RelaxationFor(settings, r, judged.sensitivityRule)) {
            out << "  " << RelaxationText(*relaxation, settings, r) << "\n";
        }
    }
    // A second pass records which rules occur, so each legend is printed once after all the
    // blocks.
    bool sensitivity = false, specificity = false;
    for (const JudgedAlignment& judged : outcome.judged) {
        (judged.sensitivityRule ? sensitivity : specificity) = true;
    }
    if (sensitivity) PrintLegend(out, true, settings);
    if (specificity) PrintLegend(out, false, settings);
    if (outcome.judged.empty()) out << "\nNo alignment was judged.\n";
}

// Writes one JSON object per line for each judged alignment, then a final summary object, so a
// consumer can read the output line by line. The settings are not read. The sensitivity rule is
// labelled "efficiency", the name of its settings group.
void WriteExplanationJson(std::ostream& out, const ExplainedProbe& probe,
                          const RunSettings& /*settings*/, const ScanOutcome& outcome) {
    for (const JudgedAlignment& judged : outcome.judged) {
        const HitRecord& r = judged.record;
        const RuleTrace& t = judged.trace;
        out << "{\"hit_name\":" << JsonString(r.hitName) << ",\"probe_length\":" << r.probeLength
            << ",\"query_start\":" << r.queryStart << ",\"query_end\":" << r.queryEnd
            << ",\"mismatch_position_sum\":" << r.mismatchPositionSum
            << ",\"longest_match_run\":" << r.longestMatchRun
            << ",\"mismatch_count\":" << r.mismatchCount
            << ",\"three_prime_mismatch_count\":" << r.threePrimeMismatchCount << ",\"rule\":\""
            << (judged.sensitivityRule ? "efficiency" : "specificity") << "\""
            << ",\"a\":" << t.fivePrimeLength << ",\"b\":" << OptionalNumber(t.scoreLimit, "null") << ",\"c\":" << t.score;
        if (judged.sensitivityRule) {
            out << ",\"d\":" << t.threePrimeMismatchLimit << ",\"tail_condition\":" << YesNo(t.tailCondition);
        } else {
            out << ",\"g\":" << t.threePrimeMatchLimit << ",\"three_prime_condition\":" << YesNo(t.threePrimeCondition)
                << ",\"span\":" << t.span << ",\"span_limit\":" << t.spanLimit << ",\"u\":" << t.longestMatchLimit;
        }
        // The reason goes through ReasonNumber, so a span rejection carries Score's number.
        out << ",\"accepted\":" << YesNo(t.accepted) << ",\"reason\":" << ReasonNumber(t.reason)
            << "}\n";
    }
    // Any ScanResult other than these two leaves both flags false.
    const bool passed = outcome.result == ScanResult::Passed;
    const bool unreadable = outcome.result == ScanResult::Unreadable;
    // The verdict is written as its raw enum value, while the status text spells out the same
    // verdict and reason.
    out << "{\"passed\":" << YesNo(passed) << ",\"verdict\":" << static_cast<int>(outcome.verdict)
        << ",\"reason\":" << ReasonNumber(outcome.reason)
        << ",\"status_text\":" << JsonString(StatusText(outcome.verdict, outcome.reason))
        << ",\"hit_summary\":" << JsonString(outcome.hitSummary)
        << ",\"unreadable\":" << YesNo(unreadable)
        << ",\"unreadable_reason\":" << JsonString(outcome.unreadableReason)
        << ",\"no_alignment\":" << JsonString(NoAlignmentText(outcome, probe.length))
        << ",\"first_hit_is_gene\":" << JsonString(FirstHitGeneWord(outcome.firstHitGene))
        << ",\"antisense\":" << YesNo(outcome.antisense) << "}\n";
}

}  // namespace pembrask
