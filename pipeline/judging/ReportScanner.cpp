#include "pipeline/judging/ReportScanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/Ascii.h"
#include "base/Int32.h"

namespace pembrask {

namespace {

enum class ScanState : uint8_t {
    Idle,           // waiting for a definition line
    HitName,        // cutting the hit's name from its definition line
    SeekStrand,     // looking for "Strand = " (or the next definition line)
    QueryStrand,    // the strand word of the query
    SubjectStrand,  // " / " and the strand word of the subject
    SeekQuery,      // looking for "Query: "
    QueryStart,     // the first number of the query line
    QueryEnd,       // the last number of the query line
    MatchLine       // counting the columns of the match line
};

// How a hit's name is cut from its definition line. Each database family writes its
// definition lines its own way, so the rule is chosen by the database's name.
enum class NameRule : uint8_t {
    UpToComma,              // everything after ">" up to the first ","
    UpToFullStop,           // everything after ">" up to the first "."
    LineTrimmed,            // the rest of the line, trimmed at both ends
    SecondWord,             // the word after the first space
    FromFirstLetterOrDigit  // from the first letter or digit to the line's end
};

NameRule NameRuleFor(const std::string& database) {
    if (database == "COL") return NameRule::UpToComma;
    if (database == "Ecoli_K12") return NameRule::UpToFullStop;
    if (database == "MW2" || database == "CFT073") return NameRule::LineTrimmed;
    if (database == "NC_002745" || database == "N315") return NameRule::SecondWord;
    return NameRule::FromFirstLetterOrDigit;
}

constexpr std::string_view kStrandKeyword = "Strand = ";
constexpr std::string_view kSlashKeyword = " / ";
constexpr std::string_view kQueryKeyword = "Query: ";

// Spaces and control characters, which trimming removes.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

void Trim(std::string& text) {
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    size_t begin = 0;
    while (begin < end && IsBlank(text[begin])) ++begin;
    text = text.substr(begin, end - begin);
}

// A piece of report text as the user can read it in one line of a message.
std::string Shown(const std::string& text) {
    constexpr size_t kMaxShown = 40;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c < ' ' || c >= 0x7f) {
            static const char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (text.size() > kMaxShown) shown += "...";
    return shown;
}

}  // namespace

// The lines that continue a definition line are indented, up to its "Length =" line or the
// next definition line of the same sequence. Long titles are cut: a title is read for its
// names.
std::string HitTitleAt(std::string_view text, size_t from) {
    constexpr size_t kLongestTitle = 2000;
    std::string title;
    size_t at = from;
    for (bool first = true; at < text.size() && title.size() < kLongestTitle; first = false) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line(text.substr(at, end - at));
        at = end + 1;
        if (!first) {
            if (line.empty() || line[0] != ' ') break;
            Trim(line);
            if (line.empty() || line[0] == '>' || line.rfind("Length", 0) == 0) break;
        }
        Trim(line);
        if (!title.empty()) title += ' ';
        title += line;
    }
    if (title.size() > kLongestTitle) title.resize(kLongestTitle);
    return title;
}

namespace {

// The strand words of the alignment whose query line is at `at`: those of the last strand
// line of its hit before it, which a legacy report writes above each alignment.
std::string StrandBefore(std::string_view text, size_t at) {
    constexpr std::string_view kStrand = "Strand = ";
    const size_t strand = text.rfind(kStrand, at);
    const size_t hit = text.rfind("\n>", at);
    if (strand == std::string_view::npos || (hit != std::string_view::npos && strand < hit)) {
        return "";
    }
    const size_t from = strand + kStrand.size();
    std::string words(text.substr(from, std::min(text.find('\n', from), text.size()) - from));
    Trim(words);
    return words;
}

class Scanner {
public:
    Scanner(std::string_view text, int32_t probeLength, const RunSettings& settings, bool trace,
            MeasuredReport* measured = nullptr)
        : text_(text),
          settings_(settings),
          trace_(trace),
          measured_(measured),
          probeLength_(probeLength),
          boundary_(RegionBoundary(probeLength, settings.SpecProbePos)),
          nameRule_(NameRuleFor(DatabaseName(settings.BlastDataLib))) {
        record_.probeLength = probeLength;
    }

    ScanOutcome Run();

private:
    // Each returns false when the scan ends here.
    bool Handle(char c, size_t position);
    bool MatchLineChar(char c);
    bool Judge();

    void Enter(ScanState state) {
        state_ = state;
        step_ = false;
        patternIndex_ = 0;
    }

    // One character of a keyword search. A mismatching character is not tried again as the
    // keyword's first character, so "SStrand = " does not count as "Strand = ".
    bool MatchKeyword(std::string_view keyword, char c) {
        if (c != keyword[patternIndex_]) {
            patternIndex_ = 0;
            return false;
        }
        if (++patternIndex_ < keyword.size()) return false;
        patternIndex_ = 0;
        return true;
    }

    int32_t ApplicableStrand() const {
        return firstJudged_ ? settings_.SpecStrand : settings_.SensitivityStrand;
    }

    bool StrandQualifies(char c) const {
        const int32_t strand = ApplicableStrand();
        return (strand == 1 && c == 'P') || (strand == 2 && c == 'M');
    }

    void AppendToName(char c) {
        if (record_.hitName.size() < kHitNameCapacity) record_.hitName += c;
    }
    void HitNameChar(char c);
    void EndHitName();

    bool Convert(int32_t& value, const char* what, size_t position);

    std::string_view text_;
    const RunSettings& settings_;
    const bool trace_;
    // Measuring: every alignment goes here, and no rejection ends the scan.
    MeasuredReport* const measured_;
    const int32_t probeLength_;
    const int32_t boundary_;  // t: query positions beyond it form the 3' region
    const NameRule nameRule_;

    ScanState state_ = ScanState::Idle;
    bool hitSeen_ = false;
    bool firstJudged_ = false;
    bool step_ = false;
    size_t patternIndex_ = 0;
    std::string number_;
    bool result_ = false;

    size_t titleFrom_ = 0;    // where the current hit's title starts, after its ">"
    size_t queryLineAt_ = 0;  // where the query line being read is
    HitRecord record_;      // its name is built in place while a definition line is read
    std::vector<int32_t> mismatchPositions_;  // of the alignment being counted, when measuring
    int32_t span_ = 0;  // qe - qs: the last column index of the alignment
    int32_t column_ = 0;
    int32_t currentRun_ = 0;
    bool previousWasMismatch_ = false;

    ScanOutcome outcome_;
};

ScanOutcome Scanner::Run() {
    const char* const data = text_.data();
    const size_t size = text_.size();
    size_t i = 0;
    while (i < size) {
        // Stretches that no state acts on are skipped in bulk: the scan still behaves as if
        // it had looked at every character.
        if (!hitSeen_ || state_ == ScanState::Idle) {
            // Only a ">" after a line feed can change anything.
            const void* found = std::memchr(data + i, '>', size - i);
            if (!found) break;
            i = static_cast<size_t>(static_cast<const char*>(found) - data);
        } else if (state_ == ScanState::SeekQuery && patternIndex_ == 0) {
            // A definition line changes nothing here, so only a "Q" matters.
            const void* found = std::memchr(data + i, kQueryKeyword[0], size - i);
            if (!found) break;
            i = static_cast<size_t>(static_cast<const char*>(found) - data);
        } else if (state_ == ScanState::SeekStrand && patternIndex_ == 0) {
            while (i < size && data[i] != kStrandKeyword[0] && data[i] != '>') ++i;
            if (i == size) break;
        }

        const char c = data[i];
        // A "<" is never examined, though it still counts as the previous character.
        if (hitSeen_ && c != '<' && !Handle(c, i)) return std::move(outcome_);
        // The handler has seen the ">" first, so it never becomes part of a hit name.
        if (c == '>' && i > 0 && data[i - 1] == '\n') {
            hitSeen_ = true;
            outcome_.anyHit = true;
            if (state_ == ScanState::Idle || state_ == ScanState::SeekStrand) {
                Enter(ScanState::HitName);
                record_.hitName.clear();
                titleFrom_ = i + 1;
            }
        }
        ++i;
    }
    outcome_.result = result_ ? ScanResult::Passed : ScanResult::Failed;
    if (result_) outcome_.verdict = Verdict::Passed;
    return std::move(outcome_);
}

bool Scanner::Handle(char c, size_t position) {
    switch (state_) {
        case ScanState::Idle:
            return true;
        case ScanState::HitName:
            HitNameChar(c);
            return true;
        case ScanState::SeekStrand:
            if (MatchKeyword(kStrandKeyword, c)) Enter(ScanState::QueryStrand);
            return true;
        case ScanState::QueryStrand:
            Enter(StrandQualifies(c) ? ScanState::SubjectStrand : ScanState::Idle);
            return true;
        case ScanState::SubjectStrand:
            if (!step_) {
                if (MatchKeyword(kSlashKeyword, c)) step_ = true;
            } else {
                Enter(StrandQualifies(c) ? ScanState::SeekQuery : ScanState::Idle);
            }
            return true;
        case ScanState::SeekQuery:
            if (MatchKeyword(kQueryKeyword, c)) {
                Enter(ScanState::QueryStart);
                queryLineAt_ = position;
            }
            return true;
        case ScanState::QueryStart:
            if (c != ' ') {
                number_ += c;
                return true;
            }
            if (!Convert(record_.queryStart, "query start", position)) return false;
            Enter(ScanState::QueryEnd);
            return true;
        case ScanState::QueryEnd:
            // The end number is the line's last item; the query text before it holds no
            // digits, so the number begins at the first digit after the start number.
            if (!step_) {
                if (IsDigit(c)) {
                    number_.assign(1, c);
                    step_ = true;
                }
                return true;
            }
            if (c != '\n') {
                number_ += c;
                return true;
            }
            Trim(number_);
            if (!Convert(record_.queryEnd, "query end", position)) return false;
            span_ = SubI32(record_.queryEnd, record_.queryStart);
            Enter(ScanState::MatchLine);
            return true;
        case ScanState::MatchLine:
            return MatchLineChar(c);
    }
    return true;
}

void Scanner::HitNameChar(char c) {
    switch (nameRule_) {
        case NameRule::UpToComma:
            if (c == ',') return EndHitName();
            return AppendToName(c);
        case NameRule::UpToFullStop:
            if (c == '.') return EndHitName();
            return AppendToName(c);
        case NameRule::LineTrimmed:
            if (c == '\n') {
                Trim(record_.hitName);
                return EndHitName();
            }
            return AppendToName(c);
        case NameRule::SecondWord:
            if (!step_) {
                if (c == ' ') step_ = true;
                return;
            }
            if (c == ' ' || c == '\r' || c == '\n') return EndHitName();
            return AppendToName(c);
        case NameRule::FromFirstLetterOrDigit:
            if (!step_) {
                if (!IsLetterOrDigit(c)) return;
                step_ = true;
                return AppendToName(c);
            }
            if (c == '\r' || c == '\n') return EndHitName();
            return AppendToName(c);
    }
}

void Scanner::EndHitName() {
    if (outcome_.hitSummary.empty()) outcome_.hitSummary = record_.hitName;
    // With "All" strands the strand line of a hit's first alignment is not read.
    Enter(ApplicableStrand() == 0 ? ScanState::SeekQuery : ScanState::SeekStrand);
}

bool Scanner::Convert(int32_t& value, const char* what, size_t position) {
    if (ParseInt32(number_, value)) {
        number_.clear();
        return true;
    }
    const size_t line =
        1 + static_cast<size_t>(std::count(text_.begin(), text_.begin() + position, '\n'));
    if (measured_) measured_->unreadable = true;
    outcome_.result = ScanResult::Unreadable;
    // The probe fails as "Failed", not with the verdict of an alignment judged before the one
    // that could not be read.
    outcome_.verdict = Verdict::Failed;
    outcome_.reason = Reason::None;
    outcome_.unreadableReason = "the " + std::string(what) + " \"" + Shown(number_) +
                                "\" on line " + std::to_string(line) + " is not a decimal integer";
    return false;
}

bool Scanner::MatchLineChar(char c) {
    if (!step_) {
        // Everything before the first "|" is the line's indentation; that "|" is column 0,
        // at query position qs, and always a match.
        if (c != '|') return true;
        column_ = 1;
        currentRun_ = 1;
        previousWasMismatch_ = false;
        record_.longestMatchRun = 1;
        record_.mismatchPositionSum = 0;
        record_.mismatchCount = 0;
        record_.threePrimeMismatchCount = 0;
        mismatchPositions_.clear();
        step_ = true;
        return true;
    }
    if (column_ > span_) return Judge();  // the character after the last column
    if (c == '|') {
        currentRun_ = AddI32(currentRun_, 1);
        previousWasMismatch_ = false;
    } else {
        record_.mismatchPositionSum = AddI32(record_.mismatchPositionSum, column_);
        // Only a run that a mismatch ends counts; the run that closes the alignment does not.
        if (!previousWasMismatch_) {
            record_.longestMatchRun = std::max(record_.longestMatchRun, currentRun_);
            currentRun_ = 0;
        }
        previousWasMismatch_ = true;
        record_.mismatchCount = AddI32(record_.mismatchCount, 1);
        if (measured_) mismatchPositions_.push_back(AddI32(record_.queryStart, column_));
        if (AddI32(record_.queryStart, column_) > boundary_) {
            record_.threePrimeMismatchCount = AddI32(record_.threePrimeMismatchCount, 1);
        }
    }
    column_ = AddI32(column_, 1);
    return true;
}

bool Scanner::Judge() {
    Enter(ScanState::SeekStrand);
    record_.probeLength = probeLength_;
    const bool sensitivity = !firstJudged_;
    if (sensitivity) outcome_.ownTargetTitle = HitTitleAt(text_, titleFrom_);
    if (measured_) {
        measured_->alignments.push_back({record_, sensitivity, mismatchPositions_});
        firstJudged_ = true;
        return true;
    }
    RuleTrace trace;
    RuleTrace* const tracePtr = trace_ ? &trace : nullptr;
    const RuleDecision decision = sensitivity ? SensitivityRule(settings_, record_, tracePtr)
                                              : SpecificityRule(settings_, record_, tracePtr);
    firstJudged_ = true;
    result_ = decision.Accepted();
    if (trace_) {
        outcome_.judged.push_back({record_, sensitivity, trace, HitTitleAt(text_, titleFrom_),
                                   StrandBefore(text_, queryLineAt_)});
    }
    if (!result_) {
        outcome_.result = ScanResult::Failed;
        outcome_.verdict = decision.verdict;
        outcome_.reason = decision.reason;
        outcome_.rejectedQueryStart = record_.queryStart;
        outcome_.rejectedQueryEnd = record_.queryEnd;
        outcome_.rejectedByTitle =
            sensitivity ? outcome_.ownTargetTitle : HitTitleAt(text_, titleFrom_);
    }
    return result_;
}

}  // namespace

std::string DatabaseName(const std::string& blastDataLib) {
    const size_t slash = blastDataLib.rfind('/');
    return slash == std::string::npos ? blastDataLib : blastDataLib.substr(slash + 1);
}

ScanOutcome ScanReport(std::string_view reportText, int32_t probeLength,
                       const RunSettings& settings, bool trace) {
    return Scanner(reportText, probeLength, settings, trace).Run();
}

MeasuredReport MeasureReport(std::string_view reportText, int32_t probeLength,
                             const RunSettings& settings) {
    MeasuredReport measured;
    Scanner(reportText, probeLength, settings, false, &measured).Run();
    return measured;
}

bool RulesAcceptAll(const MeasuredReport& measured, const RunSettings& settings) {
    if (measured.unreadable || measured.alignments.empty()) return false;
    for (const MeasuredAlignment& alignment : measured.alignments) {
        HitRecord record = alignment.record;
        const int32_t boundary = RegionBoundary(record.probeLength, settings.SpecProbePos);
        record.threePrimeMismatchCount = static_cast<int32_t>(
            std::count_if(alignment.mismatchPositions.begin(), alignment.mismatchPositions.end(),
                          [boundary](int32_t position) { return position > boundary; }));
        const RuleDecision decision = alignment.sensitivityRule
                                          ? SensitivityRule(settings, record)
                                          : SpecificityRule(settings, record);
        if (!decision.Accepted()) return false;
    }
    return true;
}

}  // namespace pembrask
