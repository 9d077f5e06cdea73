#include "pipeline/run/RunJournal.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/search/DatabaseFiles.h"
#include "settings/RunSettings.h"

namespace pembrask {

namespace {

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

// "table X, settings Y, database Z", without the database when the key has none.
std::string KeyText(const RunKey& key) {
    return "table " + key.table + ", settings " + key.settings +
           (key.database.empty() ? "" : ", database " + key.database);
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
    // The header of this version's table, or of an older one (whose runs are still resumed).
    if (!std::getline(lines, line) || !IsResultsWidth(SplitTabs(line).size()) ||
        line != ResultsHeader(SplitTabs(line).size())) {
        throw Error(notJournal);
    }
    const std::vector<ResultsColumn>& columns = ResultsColumns();
    // Only rows with their line end count: a kill may have cut the last one.
    size_t complete = text.rfind('\n');
    size_t at = static_cast<size_t>(lines.tellg());
    while (at < complete) {
        const size_t end = text.find('\n', at);
        const std::vector<std::string> fields = SplitTabs(text.substr(at, end - at));
        at = end + 1;
        // A row as wide as some version's table: an older run's, also one resumed since and
        // appended to; its rows tell nothing of the columns they lack.
        if (!IsResultsWidth(fields.size())) throw Error(notJournal);
        ProbeRecord record;
        if (!columns[4].read(fields[4], record)) {
            throw Error(notJournal + ": its row of line " + fields[0] + " cannot be read");
        }
        if (record.outcome != ProbeOutcome::Passed && record.outcome != ProbeOutcome::Failed) {
            continue;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!columns[i].read(fields[i], record)) {
                throw Error(notJournal + ": its row of line " + fields[0] + " cannot be read");
            }
        }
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
    file_.Write("# Pembrask results: " + fingerprints_ + "\n" + ResultsHeader() + "\n");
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
                       (complete ? ", complete\n" : ", stopped before the end\n") +
                       ResultsHeader() + "\n";
    for (const ProbeRecord& record : records) text += ResultsRow(record) + "\n";
    if (!ReplaceFileBytes(path_, text)) {
        throw Error("Cannot write to \"" + FullPath(path_) + "\". " + SystemErrorText(errno));
    }
    file_.Close();
}

}  // namespace pembrask
