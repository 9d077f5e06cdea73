// What `pembrask-cli explain` prints of one probe, and the window's pane shows.

#include "pipeline/judging/ExplainText.h"

#include <ostream>
#include <sstream>

#include "base/JsonString.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/judging/RuleRelaxation.h"
#include "pipeline/judging/Verdict.h"

namespace pembrask {

namespace {

// The caption of the FirstHitMustBeGene setting, quoted wherever a sentence mentions the own-gene
// check.
std::string OwnGeneCheckCaption() {
    return SettingOf(&RunSettings::FirstHitMustBeGene).caption;
}

std::string Number(int32_t value) {
    return std::to_string(value);
}

std::string Named(const SettingInfo& info, const RunSettings& settings) {
    return NamedSetting(info, settings);
}

// A single base reads "base 5"; a range such as qs 3 and qe 20 reads "bases 3-20".
std::string Bases(int32_t from, int32_t to) {
    return from == to ? "base " + Number(from) : "bases " + Number(from) + "-" + Number(to);
}

// A count of 0 gives "without a mismatch", 1 gives "with 1 mismatch", and 3 gives "with 3
// mismatches".
std::string Mismatches(const HitRecord& r) {
    if (r.mismatchCount == 0) return "without a mismatch";
    return r.mismatchCount == 1 ? "with 1 mismatch" : "with " + Number(r.mismatchCount) + " mismatches";
}

// How a hit is named in a sentence: "gene 1_670", or a stretch that is no gene as it is
// titled ("intergenic:1200340-1201512").
std::string HitNamed(const std::string& title) {
    // An empty label means the title yielded nothing to name. A colon marks a labelled stretch
    // that is printed as it stands; any other label is taken to be a gene.
    const std::string label = HitLabel(title);
    if (label.empty()) return "an untitled hit";
    return label.find(':') != std::string::npos ? label : "gene " + label;
}

// The first alignment in the report's order that its rule did not accept, or null when every
// alignment was accepted. The decision text explains only this one.
const JudgedAlignment* Rejecting(const ScanOutcome& outcome) {
    for (const JudgedAlignment& judged : outcome.judged) {
        if (!judged.trace.accepted) return &judged;
    }
    return nullptr;
}

// Only the specificity rule can reject by Span.
bool SpanDecided(const JudgedAlignment& judged) {
    const RuleTrace& t = judged.trace;
    return !judged.sensitivityRule && t.reason == Reason::Span;
}

// Why a rejected alignment was rejected, in a few words, with the setting behind the test.
std::string ShortReason(const JudgedAlignment& judged, const RunSettings& s) {
    // The setting behind the test is looked up from the rule and the reason before the case split,
    // and each case appends it.
    const RuleTrace& t = judged.trace;
    const std::string behind = Named(SettingBehind(judged.sensitivityRule, t.reason), s);
    // As in Decision, the missing limit is handled first because the reason is Score in that case
    // for both rules.
    if (!t.scoreLimit) {
        return std::string("the rule has no limit to weigh it against: its \"Probe Pos\" ") +
               "leaves no 5' part";
    }
    if (judged.sensitivityRule) {
        return t.reason == Reason::Score ? "too many mismatches or missing bases at the 5' end, " +
                                               behind
                                         : "its 3' end is not matched to the last base, " + behind;
    }
    // This must come before the switch: Span is neither Condition nor Score, so it would otherwise
    // fall into the default and read "too long a match".
    if (SpanDecided(judged)) return "it spans too many bases, " + behind;
    switch (t.reason) {
        case Reason::Condition:
            return "it matches too much of the 3' end, " + behind;
        case Reason::Score:
            return "it matches the 5' part too well, " + behind;
        default:
            return "too long a match, " + behind;
    }
}

// What the rejecting test measured against its limit, in bases.
std::string RejectionSentence(const JudgedAlignment& judged, const RunSettings& s) {
    const HitRecord& r = judged.record;
    const RuleTrace& t = judged.trace;
    const std::string behind = Named(SettingBehind(judged.sensitivityRule, t.reason), s);
    // The same t that M3 is measured against, so the sentence's "after base t" matches the counted
    // mismatches.
    const int32_t boundary = RegionBoundary(r.probeLength, s.SpecProbePos);
    if (!t.scoreLimit) {
        return "The rule has no limit to weigh it against: a \"Probe Pos\" of 100 leaves the "
               "probe no 5' part, and such an alignment is rejected.";
    }
    if (judged.sensitivityRule) {
        if (t.reason == Reason::Score) {
            return "Mismatches and the bases it leaves out before base " + Number(r.queryStart) +
                   " weigh by their position: together " + Number(t.score) + ", more than the " +
                   Number(*t.scoreLimit) + " that " + behind + " allows.";
        }
        // The bases left unaligned at the 3' end; for example, L 25 and qe 22 give 3.
        const int32_t after = r.probeLength - r.queryEnd;
        return "The probe's 3' end must be matched on its own target: " + Number(after) +
               (after == 1 ? " base after the alignment's end" : " bases after the alignment's end") +
               " and " + Number(r.threePrimeMismatchCount) +
               (r.threePrimeMismatchCount == 1 ? " mismatch" : " mismatches") + " after base " +
               Number(boundary) + " are more than the " + Number(t.threePrimeMismatchLimit) + " that " + behind +
               " allows.";
    }
    // Both numbers add 1 because span = qe - qs is one less than the bases covered. For example,
    // qs 3 and qe 20 give a span of 17, which is 18 bases.
    if (SpanDecided(judged)) {
        return "An alignment elsewhere may span at most " + Number(t.spanLimit + 1) + " bases (" +
               behind + "); this one spans " + Number(t.span + 1) + ".";
    }
    switch (t.reason) {
        // The condition fires when the count reaches g, so at most g - 1 matches are allowed. The
        // count is recomputed with ThreePrimeCondition's own formula.
        case Reason::Condition:
            return "The 3' end (after base " + Number(boundary) + ") may match at most " +
                   Number(t.threePrimeMatchLimit - 1) + " bases elsewhere (" + behind + "); the rule counts " +
                   Number(r.queryEnd - std::max(boundary, r.queryStart) -
                          r.threePrimeMismatchCount) +
                   " here.";
        case Reason::Score:
            return "Bases 1-" + Number(t.fivePrimeLength) + " (the 5' part) must stay unmatched enough "
                   "elsewhere: what this alignment leaves unmatched there weighs " +
                   Number(t.score) + ", less than the " + Number(*t.scoreLimit) + " that " + behind +
                   " requires.";
        default: {
            // Length fires when u < R or u < span, and the run is cited only when it alone fired.
            // For example, u 15, R 18 and span 12 cite the run, while u 15 and span 17 cite the
            // span.
            const bool byRun = t.longestMatchLimit < r.longestMatchRun && !(t.longestMatchLimit < t.span);
            return "An alignment elsewhere may span at most " + Number(t.longestMatchLimit + 1) +
                   " bases, with no run of more than " + Number(t.longestMatchLimit) + " matching bases (" +
                   behind + "); this one " +
                   (byRun ? "has a run of " + Number(r.longestMatchRun) + " matching bases."
                          : "spans " + Number(t.span + 1) + " bases.");
        }
    }
}

// What would let the probe pass, as far as the one setting behind the rejection goes.
std::string RelaxationSentence(const ExplainedProbe& probe, const RunSettings& settings,
                               const JudgedAlignment& judged) {
    // This is empty when there is no score limit, because RejectionSentence has already explained
    // that case. Otherwise the report is measured again and ProbeRelaxation is asked for a passing
    // value of the one setting behind the rejection. The leading blank lets the result follow the
    // previous sentence directly.
    if (!judged.trace.scoreLimit) return "";
    const SettingInfo& info = SettingBehind(judged.sensitivityRule, judged.trace.reason);
    const MeasuredReport measured = MeasureReport(probe.report, probe.length, settings);
    const auto value = ProbeRelaxation(measured, probe.length, settings, info);
    if (value) return " It would pass at " + Number(*value) + " or more.";
    return " No value of \"" + std::string(info.caption) + "\" alone would let it pass.";
}

// The hit judged as the probe's own target, named in a sentence.
std::string OwnTargetNamed(const ExplainedProbe& probe, const ScanOutcome& outcome,
                           const std::string& hit) {
    // The gene is named only when the first-hit check confirmed it; otherwise the alignment's own
    // hit name is used.
    return outcome.firstHitGene == FirstHitGene::Yes ? "its gene " + probe.gene : hit;
}

// What is known of that hit being the probe's gene, as a sentence; empty when it is.
std::string OwnTargetNote(const ExplainedProbe& probe, const ScanOutcome& outcome) {
    // The cases are tried in order: no gene given, then no title naming the gene, then a hit
    // confirmed not to be the gene. A confirmed match, or any other firstHitGene value, adds
    // nothing.
    if (probe.gene.empty()) return " Its gene was not given, so it is taken as its own target.";
    if (!probe.ownGeneTold) {
        return " No title of the database names gene " + probe.gene +
               ", so whether this is its gene is not checked.";
    }
    if (outcome.firstHitGene == FirstHitGene::No) {
        return " That is not its gene " + probe.gene +
               "; \"" + OwnGeneCheckCaption() + "\" is off, so the rules alone decided.";
    }
    return "";
}

// This is empty unless the scan found the best own-gene alignment on the other strand. Every
// branch of DecisionText appends it at the end.
std::string StrandNote(const ExplainedProbe& probe, const ScanOutcome& outcome) {
    if (!outcome.antisense) return "";
    return " Its best alignment to its gene " + probe.gene + " pairs it with the gene's other "
           "strand: it " + kAntisenseNote + ". The rules expect a probe written as its gene "
           "reads, which aligns Plus / Plus.";
}

}  // namespace

// Reads the integer setting through the member pointer in info; a value of 20 gives the quoted
// caption followed by " (20)".
std::string NamedSetting(const SettingInfo& info, const RunSettings& settings) {
    return "\"" + std::string(info.caption) + "\" (" + std::to_string(settings.*info.integer) + ")";
}

// The cases are tried in a fixed order: unreadable report, no verdict (nothing judged), the
// own-target check failing, passed, and finally a rule rejection. Each case returns a whole
// paragraph.
std::string DecisionText(const ExplainedProbe& probe, const RunSettings& settings,
                         const ScanOutcome& outcome) {
    const std::string strand = StrandNote(probe, outcome);
    if (outcome.result == ScanResult::Unreadable) {
        return "Failed: the report cannot be read (" + outcome.unreadableReason +
               "); a run records the probe as failed." + strand;
    }
    // No verdict means no alignment was judged, so the cause comes from NoAlignmentText, with a
    // note on why the search found nothing usable.
    if (outcome.verdict == Verdict::None) {
        const std::string why = NoAlignmentText(outcome, probe.length);
        std::string text = "Failed: " + why + ".";
        // The masking note applies only when the report holds no alignment at all. If there are
        // alignments, the strand was the cause.
        if (outcome.maskedOut && !outcome.anyHit) {
            text += " The low-complexity filter masks " + Number(outcome.maskedBases) + " of its " +
                    Number(probe.length) + " bases, and what it leaves is too short for a search "
                    "to start from, so the search found no alignment at all.";
        } else if (outcome.anyHit) {
            text += " The report holds alignments, but none on the strand the rules judge "
                    "(\"Strand Value (Efficiency)\" " + Number(settings.SensitivityStrand) + ").";
        } else {
            text += " The probe matches nothing in the database well enough for the search to "
                    "report it, not even its own gene.";
        }
        return text + strand;
    }
    // The first judged alignment is the one the sensitivity rule judged as the probe's own target.
    const JudgedAlignment* own = outcome.judged.empty() ? nullptr : &outcome.judged.front();
    if (outcome.reason == Reason::Target) {
        const std::string bases = own ? Bases(own->record.queryStart, own->record.queryEnd) + " of "
                                      : "";
        // The report is scanned again with only the report, length and settings, so the text can
        // say what the rules on their own would have decided.
        const ScanOutcome rulesAlone = ScanReport(probe.report, probe.length, settings);
        return "Failed: the alignment it is judged on as its own target (" + bases +
               "the probe) is on " + HitNamed(outcome.ownTargetTitle) + ", not on its gene " +
               probe.gene + " (\"" + OwnGeneCheckCaption() + "\" is on). By the rules alone it " +
               (rulesAlone.result == ScanResult::Passed
                    ? std::string("would pass.")
                    : "would fail as \"" + StatusText(rulesAlone.verdict, rulesAlone.reason) +
                          "\".") +
               strand;
    }
    if (outcome.result == ScanResult::Passed && own) {
        const HitRecord& r = own->record;
        // The subtraction cannot wrap because own is non-null, so judged holds at least one
        // alignment.
        const size_t others = outcome.judged.size() - 1;
        return "Passed: " + Bases(r.queryStart, r.queryEnd) + " of the probe match " +
               OwnTargetNamed(probe, outcome, HitNamed(own->title)) + " " + Mismatches(r) +
               ", and " +
               (others == 0   ? std::string("no other alignment was judged.")
                : others == 1 ? std::string("the one other alignment judged does not match it "
                                            "too well.")
                              : "none of the " + Number(static_cast<int32_t>(others)) +
                                    " other alignments judged matches it too well.") +
               OwnTargetNote(probe, outcome) + strand;
    }
    const JudgedAlignment* rejecting = Rejecting(outcome);
    // A verdict with no rejected alignment has nothing to explain, so only "Failed." is given.
    if (!rejecting) return "Failed." + strand;
    const HitRecord& r = rejecting->record;
    std::string text;
    // A sensitivity rejection is on the probe's own target, so it gets the own-target note; a
    // specificity rejection names only the other hit.
    if (rejecting->sensitivityRule) {
        text = "Failed: its own target, " +
               OwnTargetNamed(probe, outcome, HitNamed(rejecting->title)) + ", is matched by " +
               Bases(r.queryStart, r.queryEnd) + " of the probe " + Mismatches(r) + "." +
               OwnTargetNote(probe, outcome) + " ";
    } else {
        text = "Failed: " + Bases(r.queryStart, r.queryEnd) + " of the probe match " +
               HitNamed(rejecting->title) + " " + Mismatches(r) + ". ";
    }
    return text + RejectionSentence(*rejecting, settings) +
           RelaxationSentence(probe, settings, *rejecting) + strand;
}

void WriteExplanation(std::ostream& out, const ExplainedProbe& probe, const RunSettings& settings,
                      const ScanOutcome& outcome, int width, bool detail) {
    // The sentences and the alignments' lines wrap; the lines that name files do not, so that
    // a path can be copied whole.
    out << Wrapped(DecisionText(probe, settings, outcome) + "\n\n", width);
    out << "Report: " << probe.reportName << "\n";
    if (!probe.database.empty()) out << "Database: " << probe.database << "\n";
    // The probe line, the alignment list and the status are collected together so they are wrapped
    // in a single pass.
    std::ostringstream text;
    text << "Probe: " << (probe.gene.empty() ? "gene not given" : "gene " + probe.gene) << ", "
         << probe.length << " bases; its 3' end is the bases after base "
         << RegionBoundary(probe.length, settings.SpecProbePos) << "\n";
    if (outcome.judged.empty()) {
        text << "No alignment was judged.\n";
    } else {
        text << "Alignments judged, in the report's order:\n";
        int number = 0;
        for (const JudgedAlignment& judged : outcome.judged) {
            const HitRecord& r = judged.record;
            text << "  " << ++number << ". " << HitNamed(judged.title) << ", "
                 << Bases(r.queryStart, r.queryEnd)
                 << (judged.strand.empty() ? "" : ", " + judged.strand) << ", " << Mismatches(r)
                 << ": " << (judged.sensitivityRule ? "own target, " : "")
                 << (judged.trace.accepted ? "accepted" : "rejected: " + ShortReason(judged, settings))
                 << "\n";
        }
    }
    text << "Status: " << StatusText(outcome.verdict, outcome.reason);
    // With no verdict, the no-alignment cause is written right after the status text.
    if (outcome.verdict == Verdict::None) text << "Failed: " << NoAlignmentText(outcome, probe.length);
    text << "\nFirst hit (hit summary): " << (outcome.hitSummary.empty() ? "none" : outcome.hitSummary)
         << "\nOwn target on the probe's gene: " << FirstHitGeneWord(outcome.firstHitGene) << "\n";
    out << Wrapped(text.str(), width);
    // The arithmetic is laid out in columns of its own: not wrapped.
    if (detail) {
        out << "\n";
        WriteRuleDetail(out, probe, settings, outcome);
    }
}

// Wraps each newline-ended line greedily at blanks to the given width, keeping each line's indent.
// A width of 0 or less returns the text unchanged.
std::string Wrapped(const std::string& text, int width) {
    if (width <= 0) return text;
    std::string out;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        // A last line with no newline gets none added, so the output ends exactly as the input
        // did.
        const bool hasEnd = end != std::string::npos;
        if (!hasEnd) end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        size_t indent = line.find_first_not_of(' ');
        // A line made only of blanks keeps all of them as its indent.
        if (indent == std::string::npos) indent = line.size();
        // A numbered line's continuations line up with its text ("  2. gene ...").
        size_t hang = indent;
        // For "  2. gene", indent is 2, digitsEnd is 3, and hang becomes 5.
        const size_t digitsEnd = line.find_first_not_of("0123456789", indent);
        if (digitsEnd != std::string::npos && digitsEnd > indent &&
            line.compare(digitsEnd, 2, ". ") == 0) {
            hang = digitsEnd + 2;
        }
        // The padding is capped at half the width, so deep indents still leave room; for example,
        // width 40 and hang 25 give 20 blanks.
        const std::string pad(std::min(hang, static_cast<size_t>(width) / 2), ' ');
        // Split at single blanks, so that runs of blanks come back as they were.
        std::string current = line.substr(0, indent);
        bool lineHasWord = false;
        size_t at = indent;
        while (at < line.size()) {
            size_t blank = line.find(' ', at);
            if (blank == std::string::npos) blank = line.size();
            const std::string word = line.substr(at, blank - at);
            // A word longer than the width is never split: a new line always takes at least one
            // word. Empty words, which come from doubled blanks, never cause a break.
            if (lineHasWord && current.size() + 1 + word.size() > static_cast<size_t>(width) &&
                !word.empty()) {
                out += current + '\n';
                current = pad + word;
            } else {
                // An empty word still adds its blank, so a run of blanks comes back at its
                // original length.
                if (lineHasWord) current += ' ';
                current += word;
            }
            lineHasWord = true;
            // When no blank was found, blank equals the line's size, so at moves past the end and
            // the loop stops.
            at = blank + 1;
        }
        out += current;
        if (hasEnd) out += '\n';
    }
    return out;
}

}  // namespace pembrask
