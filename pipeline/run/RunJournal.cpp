#include "pipeline/run/RunJournal.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "base/Int32.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/search/DatabaseFiles.h"
#include "settings/RunSettings.h"

namespace pembrask {

namespace {

constexpr const char* kColumns =
    "Line\tProbe\tGene\tSequence\tOutcome\tStatus\tFirst Hit\tLoop\tFirst Hit Is Gene\t"
    "Rejected By\tRejected At\tNote\n";
// The columns of journals made before the last ones: still read, to resume their runs.
constexpr const char* kOlderColumns[] = {
    "Line\tProbe\tGene\tSequence\tOutcome\tStatus\tFirst Hit\tLoop\n",
    "Line\tProbe\tGene\tSequence\tOutcome\tStatus\tFirst Hit\tLoop\tFirst Hit Is Gene\n",
};
// The longest title a row keeps of the hit that rejected its probe.
constexpr size_t kLongestRejectedBy = 200;
constexpr const char* kUnreadable = " (unreadable report: ";

std::string Clean(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The verdict and reason whose status text this is; for "Failed: <why>", no verdict and why
// no alignment was judged.
bool VerdictOfStatus(const std::string& status, Verdict& verdict, Reason& reason,
                     std::string& noAlignment) {
    constexpr std::string_view kNoAlignment = "Failed: ";
    if (status.size() > kNoAlignment.size() && status.rfind(kNoAlignment, 0) == 0) {
        verdict = Verdict::None;
        reason = Reason::None;
        noAlignment = status.substr(kNoAlignment.size());
        return true;
    }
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

// "table X, settings Y, database Z", without the database when the key has none.
std::string KeyText(const RunKey& key) {
    return "table " + key.table + ", settings " + key.settings +
           (key.database.empty() ? "" : ", database " + key.database);
}

bool ParseNumber(const std::string& text, int32_t& value) {
    return ParseInt32(text, value);
}

// The last three columns: the hit that rejected the probe, where ("39-51"), and the note.
bool ReadRejection(const std::string& by, const std::string& at, const std::string& note,
                   ProbeRecord& record) {
    record.rejectedBy = by;
    if (!at.empty()) {
        const size_t dash = at.find('-');
        if (dash == std::string::npos || !ParseNumber(at.substr(0, dash), record.rejectedQueryStart) ||
            !ParseNumber(at.substr(dash + 1), record.rejectedQueryEnd)) {
            return false;
        }
    }
    record.antisense = note == kAntisenseNote;
    return note.empty() || record.antisense;
}

}  // namespace

std::string SettingsFingerprint(const RunSettings& s) {
    // Every setting the results depend on, by its key; the paths made whole, so that the same
    // files named from another folder are the same.
    std::ostringstream text;
    for (const SettingInfo& info : SettingsTable()) {
        if (!info.shapesResults) continue;
        text << SettingKey(info) << '=';
        switch (info.kind) {
            case SettingKind::Text:
                text << FullPath(s.*info.text);
                break;
            case SettingKind::Integer:
                text << s.*info.integer;
                break;
            case SettingKind::Switch:
                text << s.*info.flag;
                break;
        }
        text << '|';
    }
    return Fingerprint(text.str());
}

std::string ResultsRow(const ProbeRecord& r) {
    std::string status = r.Status();
    if (!r.unreadable.empty()) status += kUnreadable + r.unreadable + ")";
    const bool judged = r.outcome == ProbeOutcome::Passed || r.outcome == ProbeOutcome::Failed;
    const std::string rejectedAt =
        r.rejectedQueryStart > 0
            ? std::to_string(r.rejectedQueryStart) + "-" + std::to_string(r.rejectedQueryEnd)
            : "";
    return std::to_string(r.line) + '\t' + Clean(r.id) + '\t' + Clean(r.gene) + '\t' +
           Clean(r.sequence) + '\t' + OutcomeText(r.outcome) + '\t' + Clean(status) + '\t' +
           Clean(r.hitSummary) + '\t' + (judged ? std::to_string(r.pass) : "") + '\t' +
           (judged ? FirstHitGeneWord(r.firstHitGene) : "") + '\t' +
           Clean(r.rejectedBy.substr(0, kLongestRejectedBy)) + '\t' + rejectedAt + '\t' +
           (r.antisense ? kAntisenseNote : "");
}

JournalContents ReadJournal(const std::string& path) {
    std::string text;
    if (!ReadFileBytes(path, text)) throw CannotOpenFile(path, errno);
    const std::string notJournal =
        "\"" + FullPath(path) + "\" is not the results table of a Pembrask run";
    if (text.empty()) {
        // Taken for a run that was killed before it judged its first probe.
        throw Error("The results table \"" + FullPath(path) +
                    "\" is empty: its run judged no probe, so there is nothing to continue (run "
                    "without --resume to start afresh)");
    }
    JournalContents contents;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line)) throw Error(notJournal);
    const size_t table = line.find("table ");
    const size_t settings = line.find("settings ");
    if (line.rfind("# Pembrask", 0) != 0 || table == std::string::npos ||
        settings == std::string::npos) {
        throw Error(notJournal);
    }
    contents.key.table = line.substr(table + 6, 16);
    contents.key.settings = line.substr(settings + 9, 16);
    if (const size_t database = line.find(", database "); database != std::string::npos) {
        contents.key.database = line.substr(database + 11, 16);
    }
    contents.complete = line.find(", complete") != std::string::npos;
    if (!std::getline(lines, line) ||
        (line + "\n" != kColumns && line + "\n" != kOlderColumns[0] &&
         line + "\n" != kOlderColumns[1])) {
        throw Error(notJournal);
    }
    // Only rows with their line end count: a kill may have cut the last one.
    size_t complete = text.rfind('\n');
    size_t at = static_cast<size_t>(lines.tellg());
    while (at < complete) {
        const size_t end = text.find('\n', at);
        const std::vector<std::string> fields = SplitTabs(text.substr(at, end - at));
        at = end + 1;
        // Eight or nine fields: a row of a run made before the last columns, also one resumed
        // since and appended to; its rows tell nothing of what they lack.
        if (fields.size() != 8 && fields.size() != 9 && fields.size() != 12) {
            throw Error(notJournal);
        }
        ProbeRecord record;
        const std::string& outcome = fields[4];
        if (outcome != "Passed" && outcome != "Failed") continue;
        record.outcome = outcome == "Passed" ? ProbeOutcome::Passed : ProbeOutcome::Failed;
        std::string status = fields[5];
        const size_t note = status.find(kUnreadable);
        if (note != std::string::npos && status.back() == ')') {
            record.unreadable = status.substr(note + std::string(kUnreadable).size());
            record.unreadable.pop_back();
            status.resize(note);
        }
        if (!ParseNumber(fields[0], record.line) || !ParseNumber(fields[7], record.pass) ||
            !VerdictOfStatus(status, record.verdict, record.reason, record.noAlignment) ||
            (fields.size() >= 9 && !FirstHitGeneOfWord(fields[8], record.firstHitGene)) ||
            (fields.size() == 12 &&
             !ReadRejection(fields[9], fields[10], fields[11], record))) {
            throw Error(notJournal + ": its row of line " + fields[0] + " cannot be read");
        }
        record.id = fields[1];
        record.gene = fields[2];
        record.sequence = fields[3];
        record.hitSummary = fields[6];
        contents.judged.push_back(std::move(record));
    }
    return contents;
}

std::string JournalBeside(const std::string& outputFilename) {
    const size_t slash = outputFilename.rfind('/');
    const size_t dot = outputFilename.rfind('.');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (extension ? outputFilename.substr(0, dot) : outputFilename) + ".results.tsv";
}

RunKey KeyOfRun(const RunSettings& settings, std::string_view table) {
    return {Fingerprint(table), SettingsFingerprint(settings),
            DatabaseFiles(SearchedDatabase(settings)).Identity()};
}

int32_t InterruptedRunJudged(const std::string& path, const RunSettings& settings) {
    std::string table;
    try {
        const JournalContents journal = ReadJournal(path);
        if (journal.complete || !ReadFileBytes(settings.InputFilename, table)) return -1;
        const RunKey now = KeyOfRun(settings, table);
        if (journal.key.table != now.table || journal.key.settings != now.settings ||
            (!journal.key.database.empty() && journal.key.database != now.database)) {
            return -1;
        }
        return static_cast<int32_t>(journal.judged.size());
    } catch (const Error&) {
        return -1;
    }
}

void RunJournal::Create(const std::string& path, const RunKey& key) {
    Claim(path, key);
    Begin();
}

void RunJournal::Claim(const std::string& path, const RunKey& key) {
    path_ = path;
    fingerprints_ = KeyText(key);
    file_.Claim(path);
}

void RunJournal::Begin() {
    file_.Empty();
    file_.Write("# Pembrask results: " + fingerprints_ + "\n" + kColumns);
}

void RunJournal::Continue(const std::string& path) {
    std::string text;
    if (!ReadFileBytes(path, text)) throw CannotOpenFile(path, errno);
    const JournalContents contents = ReadJournal(path);
    path_ = path;
    fingerprints_ = KeyText(contents.key);
    file_.OpenToAppend(path, static_cast<int64_t>(text.rfind('\n') + 1));
}

void RunJournal::Append(const ProbeRecord& record) {
    file_.Write(ResultsRow(record) + "\n");
}

void RunJournal::Finish(const std::vector<ProbeRecord>& records, bool complete) {
    // Rewritten beside and renamed over it: a rewrite cut short (a full disk) leaves the
    // appended rows as the journal.
    std::string text = "# Pembrask results: " + fingerprints_ +
                       (complete ? ", complete\n" : ", stopped before the end\n") + kColumns;
    for (const ProbeRecord& record : records) text += ResultsRow(record) + "\n";
    if (!ReplaceFileBytes(path_, text)) {
        throw Error("Cannot write to \"" + FullPath(path_) + "\". " + SystemErrorText(errno));
    }
    file_.Close();
}

}  // namespace pembrask
