/*
 * Keeps one table of column descriptors (name, first table version, whether it is judgement,
 * writer, reader), and every function here walks it in order. The header joins the names, a row
 * joins each writer's cell with tabs, and TakeJudgement copies the judgement columns by writing
 * them from one record and reading them into another. Record to text and back goes only through
 * these descriptors. Writers turn tabs and line breaks into spaces so that one record stays one
 * row, and IsResultsWidth accepts only widths that end where the `since` version changes.
 */
#include "pipeline/run/ResultsColumns.h"

#include "base/Int32.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

namespace {

// The longest title a row keeps of the hit that rejected its probe.
constexpr size_t kLongestRejectedBy = 200;
// Marks a status cell whose report could not be read: the Status writer appends it with the text
// and a closing ")", and ReadStatus splits that text off again into `unreadable`.
constexpr const char* kUnreadable = " (unreadable report: ";

// A tab or line break would split a cell or a row, so each becomes a space ("a\tb" gives "a b");
// reading back does not restore them.
std::string Clean(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

// Only passed or failed probes get a Loop and a First Hit Is Gene cell; NotTested and Skipped rows
// leave both empty.
bool Judged(const ProbeRecord& r) {
    return r.outcome == ProbeOutcome::Passed || r.outcome == ProbeOutcome::Failed;
}

// The verdict and reason whose status text this is; for "Failed: <why>", no verdict and why
// no alignment was judged.
bool VerdictOfStatus(const std::string& status, Verdict& verdict, Reason& reason,
                     std::string& noAlignment) {
    // "Failed: " must be followed by at least one character; the bare prefix falls through to the
    // search below.
    constexpr std::string_view kNoAlignment = "Failed: ";
    if (status.size() > kNoAlignment.size() && status.rfind(kNoAlignment, 0) == 0) {
        verdict = Verdict::None;
        reason = Reason::None;
        noAlignment = status.substr(kNoAlignment.size());
        return true;
    }
    noAlignment.clear();
    // Inverts StatusText by trying every verdict up to None with every reason up to Target, taking
    // the first pair whose text matches; false when no pair gives this text.
    for (int v = 0; v <= static_cast<int>(Verdict::None); ++v) {
        for (int r = 0; r <= static_cast<int>(Reason::Target); ++r) {
            if (StatusText(static_cast<Verdict>(v), static_cast<Reason>(r)) == status) {
                verdict = static_cast<Verdict>(v);
                reason = static_cast<Reason>(r);
                return true;
            }
        }
    }
    return false;
}

bool ReadStatus(const std::string& cell, ProbeRecord& r) {
    std::string status = cell;
    r.unreadable.clear();
    const size_t note = status.find(kUnreadable);
    // The note is taken off only when the cell ends with ")": "X (unreadable report: no file)"
    // gives unreadable "no file" and status "X".
    if (note != std::string::npos && status.back() == ')') {
        r.unreadable = status.substr(note + std::string(kUnreadable).size());
        r.unreadable.pop_back();
        status.resize(note);
    }
    return VerdictOfStatus(status, r.verdict, r.reason, r.noAlignment);
}

bool ReadOutcome(const std::string& cell, ProbeRecord& r) {
    // Only these four outcomes are read; any other text makes the row unreadable.
    for (ProbeOutcome outcome : {ProbeOutcome::Passed, ProbeOutcome::Failed,
                                 ProbeOutcome::NotTested, ProbeOutcome::Skipped}) {
        if (cell == OutcomeText(outcome)) {
            r.outcome = outcome;
            return true;
        }
    }
    return false;
}

bool ReadRejectedAt(const std::string& cell, ProbeRecord& r) {
    // Cleared first so an empty cell means no rejection; "120-145" gives start 120 and end 145,
    // while a cell without a dash or with a part ParseInt32 rejects fails.
    r.rejectedQueryStart = 0;
    r.rejectedQueryEnd = 0;
    if (cell.empty()) return true;
    const size_t dash = cell.find('-');
    return dash != std::string::npos && ParseInt32(cell.substr(0, dash), r.rejectedQueryStart) &&
           ParseInt32(cell.substr(dash + 1), r.rejectedQueryEnd);
}

// `since` never decreases along this order, which IsResultsWidth relies on: eight columns of 1,
// one of 2, three of 3, so 8, 9 and 12 are table widths. ReadJournal reads index 4 as the outcome
// before the rest.
const std::vector<ResultsColumn> kColumns = {
    {"Line", 1, false, [](const ProbeRecord& r) { return std::to_string(r.line); },
     [](const std::string& c, ProbeRecord& r) { return ParseInt32(c, r.line); }},
    {"Probe", 1, false, [](const ProbeRecord& r) { return Clean(r.id); },
     [](const std::string& c, ProbeRecord& r) { return r.id = c, true; }},
    {"Gene", 1, false, [](const ProbeRecord& r) { return Clean(r.gene); },
     [](const std::string& c, ProbeRecord& r) { return r.gene = c, true; }},
    {"Sequence", 1, false, [](const ProbeRecord& r) { return Clean(r.sequence); },
     [](const std::string& c, ProbeRecord& r) { return r.sequence = c, true; }},
    {"Outcome", 1, true, [](const ProbeRecord& r) { return std::string(OutcomeText(r.outcome)); },
     ReadOutcome},
    {"Status", 1, true,
     [](const ProbeRecord& r) {
         // The note is appended after the status so ReadStatus finds it by its marker and the
         // final ")".
         std::string status = r.Status();
         if (!r.unreadable.empty()) status += kUnreadable + r.unreadable + ")";
         return Clean(status);
     },
     ReadStatus},
    {"First Hit", 1, true, [](const ProbeRecord& r) { return Clean(r.hitSummary); },
     [](const std::string& c, ProbeRecord& r) { return r.hitSummary = c, true; }},
    {"Loop", 1, true,
     [](const ProbeRecord& r) { return Judged(r) ? std::to_string(r.loop) : std::string(); },
     [](const std::string& c, ProbeRecord& r) {
         // Reset so that an empty cell, from an unjudged probe, leaves 0.
         r.loop = 0;
         return c.empty() || ParseInt32(c, r.loop);
     }},
    {"First Hit Is Gene", 2, true,
     [](const ProbeRecord& r) {
         return Judged(r) ? std::string(FirstHitGeneWord(r.firstHitGene)) : std::string();
     },
     [](const std::string& c, ProbeRecord& r) {
         // An empty cell leaves CannotTell; a non-empty one must be a word FirstHitGeneOfWord
         // knows.
         r.firstHitGene = FirstHitGene::CannotTell;
         return c.empty() || FirstHitGeneOfWord(c, r.firstHitGene);
     }},
    {"Rejected By", 3, true,
     [](const ProbeRecord& r) { return Clean(r.rejectedBy.substr(0, kLongestRejectedBy)); },
     [](const std::string& c, ProbeRecord& r) { return r.rejectedBy = c, true; }},
    {"Rejected At", 3, true,
     [](const ProbeRecord& r) {
         // A start of 0 stands for no rejection and writes an empty cell, which ReadRejectedAt
         // reads back as 0-0.
         return r.rejectedQueryStart > 0 ? std::to_string(r.rejectedQueryStart) + "-" +
                                               std::to_string(r.rejectedQueryEnd)
                                         : std::string();
     },
     ReadRejectedAt},
    {"Note", 3, true,
     [](const ProbeRecord& r) { return std::string(r.antisense ? kAntisenseNote : ""); },
     [](const std::string& c, ProbeRecord& r) {
         // The cell holds either the antisense note or nothing; any other text fails the read.
         r.antisense = c == kAntisenseNote;
         return c.empty() || r.antisense;
     }},
};

}  // namespace

const std::vector<ResultsColumn>& ResultsColumns() {
    return kColumns;
}

std::string ResultsHeader(size_t width) {
    // 0 means all columns; a width above the count is capped at the count.
    if (width == 0) width = kColumns.size();
    std::string header;
    for (size_t i = 0; i < width && i < kColumns.size(); ++i) {
        if (i > 0) header += '\t';
        header += kColumns[i].name;
    }
    return header;
}

bool IsResultsWidth(size_t width) {
    // A table of a version has every column since that version or before, and the columns
    // stand in the order they came.
    for (size_t i = 0; i < kColumns.size(); ++i) {
        // A width is valid when the next column starts a later version or none follows: width 9
        // passes (column 10 has since 3), width 10 fails.
        if (width == i + 1 && (i + 1 == kColumns.size() || kColumns[i + 1].since != kColumns[i].since)) {
            return true;
        }
    }
    return false;
}

std::string ResultsRow(const ProbeRecord& record) {
    std::string row;
    for (size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) row += '\t';
        row += kColumns[i].write(record);
    }
    return row;
}

void TakeJudgement(const ProbeRecord& from, ProbeRecord& to) {
    for (const ResultsColumn& column : kColumns) {
        // Going through each column's text carries exactly what a journal row would, a Rejected By
        // title cut to 200 characters and spaces for tabs included, and each reader first resets
        // its fields.
        if (column.judgement) column.read(column.write(from), to);
    }
}

}  // namespace pembrask
