/*
 * Keeps each judged probe's search report as a file in a folder, and appends a row for it to the
 * folder's tab-separated note: file name, table line, gene, sequence and byte count. A later run
 * lists the folder by line prefix, reads the note, and hands a report out only when its row names
 * the same probe and the same size. Keep writes the report before its row, and ReadNotes ignores a
 * row without its line end. So an interrupted write leaves a report that no probe accepts. One
 * process-wide mutex orders the appends to the note.
 */
#include "pipeline/run/KeptReports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "base/Fingerprint.h"
#include "base/Int32.h"
#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

namespace {

// Written as the first row of a new note; ReadNotes skips it because "Line" and "Bytes" are not
// numbers.
constexpr const char* kIndexHeader = "File\tLine\tGene\tSequence\tBytes\n";

// One note at a time from this process, each row in one write, so that rows of several jobs
// never interleave.
std::mutex noteLock;

std::string Quoted(const std::string& path) {
    return "\"" + FullPath(path) + "\"";
}

}  // namespace

std::string KeptReports::FileName(const ProbeRecord& record) {
    constexpr size_t kLongestGene = 100;
    const std::string& gene = record.gene;
    std::string name = gene;
    if (name.size() > kLongestGene) {
        size_t cut = kLongestGene;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        // The first 8 characters of the whole name's fingerprint keep apart genes whose first 100
        // bytes agree.
        name = name.substr(0, cut) + "-" + Fingerprint(gene).substr(0, 8);
    }
    name = std::to_string(record.line) + "_" + name;
    for (char& c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
    }
    return name + ".txt";
}

void KeptReports::Keep(const std::string& folder, const ProbeRecord& record,
                       std::string_view report) {
    const std::string name = FileName(record);
    const std::string path = folder + "/" + name;
    if (!WriteFileBytes(path, std::string(report))) {
        throw Error("Cannot write to " + Quoted(path) + ". " + SystemErrorText(errno));
    }
    // The row comes once the report is whole on the disk: a report without its row is
    // never taken for the probe's.
    const std::string index = folder + "/" + kIndexName;
    // The lock spans the open, the end check and the write, so the header test and the row's
    // append act as one step for this process's threads.
    std::lock_guard<std::mutex> guard(noteLock);
    const int fd = ::open(index.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    std::string row = name + '\t' + std::to_string(record.line) + '\t' + record.gene + '\t' +
                      record.sequence + '\t' + std::to_string(report.size()) + '\n';
    // A note that is empty at its end is new, and the header goes in front of the first row in the
    // same write.
    if (fd >= 0 && ::lseek(fd, 0, SEEK_END) == 0) row = kIndexHeader + row;
    const bool written =
        fd >= 0 && ::write(fd, row.data(), row.size()) == static_cast<ssize_t>(row.size());
    // Saved before close, which may set errno itself.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!written) throw Error("Cannot write to " + Quoted(index) + ". " + SystemErrorText(error));
}

bool KeptReports::ReadNotes(const std::string& folder, std::map<std::string, Note>& notes) {
    std::string text;
    if (!ReadFileBytes(folder + "/" + kIndexName, text)) return false;
    // Only rows with their line end: one cut short says nothing.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::vector<std::string> fields;
        std::istringstream cells(text.substr(at, end - at));
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        Note note;
        int32_t bytes = 0;
        if (fields.size() != 5 || !ParseInt32(fields[1], note.line) ||
            !ParseInt32(fields[4], bytes) || bytes < 0) {
            continue;  // the heading, or a row that is none
        }
        note.gene = fields[2];
        note.sequence = fields[3];
        note.bytes = static_cast<size_t>(bytes);
        notes[fields[0]] = note;
    }
    return true;
}

// Files are grouped by the number before their first underscore. Names without one, such as the
// note and run-database.txt, are left out.
KeptReports::KeptReports(std::string folder) : folder_(std::move(folder)) {
    std::error_code failed;
    // With the error_code overloads a failed listing sets `failed` instead of throwing, and the
    // loop stops at once. The folder then counts as unreadable, even if some names were already
    // gathered.
    for (std::filesystem::directory_iterator it(folder_, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string name = it->path().filename().string();
        const size_t underscore = name.find('_');
        int32_t line = 0;
        if (underscore == std::string::npos || !ParseInt32(name.substr(0, underscore), line)) {
            continue;
        }
        byLine_[line].push_back(name);
    }
    if (failed) {
        throw Error("The folder of kept reports " + Quoted(folder_) +
                    " cannot be read: " + failed.message());
    }
    if (!ReadNotes(folder_, notes_)) {
        throw Error("The folder of kept reports " + Quoted(folder_) + " has no " + kIndexName +
                    " to say whose each report is (it was kept by an older Pembrask, or the "
                    "note was not copied with it), so no report of it is taken for a probe's; "
                    "keep the reports again with 'run --keep-reports'");
    }
}

std::string KeptReports::Find(const ProbeRecord& record) const {
    const auto line = byLine_.find(record.line);
    if (line == byLine_.end()) return "";
    const std::vector<std::string>& names = line->second;
    const std::string own = FileName(record);
    if (std::find(names.begin(), names.end(), own) != names.end()) return folder_ + "/" + own;
    return names.size() == 1 ? folder_ + "/" + names.front() : "";
}

bool KeptReports::Read(const ProbeRecord& record, std::string& text, std::string& problem) const {
    const std::string path = Find(record);
    if (path.empty()) {
        problem = "no kept report";
        return false;
    }
    if (!ReadFileBytes(path, text)) {
        problem = Quoted(path) + " cannot be read: " + SystemErrorText(errno);
        return false;
    }
    // The note is keyed by bare file name, so the folder and its slash are cut from the path Find
    // built.
    const auto note = notes_.find(path.substr(folder_.size() + 1));
    if (note == notes_.end()) {
        problem = "no kept report: " + std::string(kIndexName) + " says nothing of " +
                  Quoted(path);
        return false;
    }
    // Gene and sequence, not the line, tie a report to its probe: a file found by line alone is
    // refused here if its row names another probe.
    if (note->second.gene != record.gene || note->second.sequence != record.sequence) {
        problem = "no kept report: " + Quoted(path) + " is the report of line " +
                  std::to_string(note->second.line) + ", probe " + note->second.sequence +
                  " of gene " + note->second.gene +
                  " (the table's lines have moved since it was kept)";
        return false;
    }
    if (note->second.bytes != text.size()) {
        problem = "no kept report: " + Quoted(path) + " is not whole (" +
                  std::to_string(text.size()) + " of its " + std::to_string(note->second.bytes) +
                  " bytes)";
        return false;
    }
    return true;
}

// A path without a slash is taken in the current folder. When `found` is false the result is ""
// too, so a caller tells "vouched for" from "unknown" only by `found`.
std::string KeptReports::WholeProblem(const std::string& path, size_t bytes, bool& found) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::map<std::string, Note> notes;
    found = ReadNotes(folder, notes) && notes.count(name) > 0;
    if (!found) return "";
    const Note& note = notes.at(name);
    if (note.bytes == bytes) return "";
    return "it has " + std::to_string(bytes) + " of the " + std::to_string(note.bytes) +
           " bytes it was kept with";
}

}  // namespace pembrask
