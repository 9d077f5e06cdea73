#include "pipeline/table/ProbeTable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

#include "base/Ascii.h"
#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/run/RunChecks.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/table/GeneTable.h"
#include "settings/RunSettings.h"

namespace pembrask {

size_t MemoryStream::Read(char* buffer, size_t count) {
    if (position_ < 0 || position_ >= Size()) return 0;
    const size_t available = static_cast<size_t>(Size() - position_);
    const size_t n = count < available ? count : available;
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

void ReadLine(MemoryStream& stream, std::string& result, LineEnd* end) {
    result.clear();
    size_t lf = std::string::npos;
    while (lf == std::string::npos && stream.Position() < stream.Size()) {
        char chunk[255];
        const size_t before = result.size();
        result.append(chunk, stream.Read(chunk, sizeof chunk));
        // Only the bytes just appended can hold the first LF.
        lf = result.find('\n', before);
    }
    if (lf == std::string::npos) {
        if (end) *end = LineEnd::None;
        return;
    }
    // Step back over what was read beyond the line's LF.
    stream.Seek(stream.Position() - static_cast<int64_t>(result.size() - lf - 1));
    const bool cr = lf > 0 && result[lf - 1] == '\r';
    result.resize(cr ? lf - 1 : lf);
    if (end) *end = cr ? LineEnd::CrLf : LineEnd::Lf;
}

namespace {

std::string Trim(const std::string& line, size_t begin, size_t end) {
    return TrimBlanks(std::string_view(line).substr(begin, end - begin));
}

std::string TrimUpper(const std::string& line, size_t begin, size_t end) {
    return UpperAscii(Trim(line, begin, end));
}

// A field's text as a message shows it: at most 20 bytes, unprintable ones as '?'.
std::string Shown(const std::string& field) {
    std::string shown = field.substr(0, 20);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) c = '?';
    }
    return field.size() > 20 ? shown + "..." : shown;
}

constexpr const char* kNucleotideCodes = "ACGTURYKMSWBDHVN";

}  // namespace

bool TakeProbeFields(const std::string& line, ProbeFields& fields) {
    fields = ProbeFields();
    const size_t n = line.size();
    int fieldEnds = 0;
    size_t fieldStart = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool tab = line[i] == '\t';
        const bool last = i + 1 == n;
        if (!tab && !last) continue;
        ++fieldEnds;
        // The field runs up to this byte: without it when it is a tab, with it when it is
        // the line's last byte and not a tab.
        const size_t fieldEnd = tab ? i : i + 1;
        if (fieldEnds == 1) fields.id = Trim(line, fieldStart, fieldEnd);
        if (fieldEnds == 2) fields.gene = TrimUpper(line, fieldStart, fieldEnd);
        if (fieldEnds == 4) {
            fields.sequence = TrimUpper(line, fieldStart, fieldEnd);
            return true;
        }
        fieldStart = i + 1;
    }
    return false;
}

std::string SequenceProblem(const std::string& sequence) {
    if (sequence.empty()) return "the sequence (field 4) is empty";
    if (sequence.size() > kLongestProbe) {
        return "the sequence (field 4) is " + std::to_string(sequence.size()) +
               " bases long, more than a probe's " + std::to_string(kLongestProbe);
    }
    const size_t bad = sequence.find_first_not_of(kNucleotideCodes);
    if (bad == std::string::npos) return "";
    return "the sequence (field 4) \"" + Shown(sequence) + "\" is not DNA: '" +
           Shown(sequence.substr(bad, 1)) + "' at position " + std::to_string(bad + 1) +
           " is not a nucleotide code";
}

std::string AmbiguityCodes(const std::string& sequence) {
    std::map<char, int> counts;
    for (char c : sequence) {
        if (c != 'A' && c != 'C' && c != 'G' && c != 'T' && c != 'U') ++counts[c];
    }
    std::string text;
    for (const auto& [code, count] : counts) {
        if (!text.empty()) text += ", ";
        text += code;
        if (count > 1) text += " (" + std::to_string(count) + " times)";
    }
    return text;
}

namespace {

// Why the table's bytes cannot be read as a table of lines, empty when they can.
std::string UnreadableText(std::string_view bytes) {
    // UTF-16 (Windows' "Unicode") puts a zero byte beside every ASCII letter, so its first
    // letter would be reported as no nucleotide code; it starts with a byte order mark or
    // shows the zeros at once.
    const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool utf16 = bytes.size() >= 2 &&
                 ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF));
    if (!utf16 && bytes.size() >= 4) {
        size_t zerosEven = 0, zerosOdd = 0;
        const size_t look = std::min<size_t>(bytes.size() & ~size_t{1}, 256);
        for (size_t i = 0; i < look; i += 2) {
            zerosEven += bytes[i] == '\0';
            zerosOdd += bytes[i + 1] == '\0';
        }
        utf16 = std::max(zerosEven, zerosOdd) * 4 >= look && std::min(zerosEven, zerosOdd) == 0;
    }
    if (utf16) return "is UTF-16 text; save it as plain ASCII/UTF-8 text";
    // A table whose lines end in CR alone would read as one header line.
    const size_t cr = bytes.find('\r');
    if (bytes.find('\n') == std::string_view::npos && cr != std::string_view::npos &&
        cr + 1 < bytes.size()) {
        return "has CR-only line ends (old Mac); save it with LF or CR LF line ends";
    }
    return "";
}

}  // namespace

void ReadProbeTable(const RunSettings& settings, RunObserver& observer, PreparedRun& run) {
    run.Records.clear();
    run.Table = TableSummary();
    // A probe's line is found again by a 32-bit offset: in a larger table it would name
    // another line. Such a file is refused before it is read, where its size is known.
    constexpr int64_t kLargestTable = INT32_MAX;
    const auto tooLarge = [&](int64_t size) {
        return Error("The probe table \"" + FullPath(settings.InputFilename) + "\" has " +
                     std::to_string(size) + " bytes, more than the " +
                     std::to_string(kLargestTable) + " a run can check");
    };
    struct stat info {};
    if (::stat(settings.InputFilename.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size > kLargestTable) {
        throw tooLarge(info.st_size);
    }
    if (!ReadFileBytes(settings.InputFilename, run.InputCopy.Data())) {
        if (const std::string why = StreamProblem(settings.InputFilename); !why.empty()) {
            throw Error("Cannot open file \"" + FullPath(settings.InputFilename) + "\": " + why);
        }
        throw CannotOpenFile(settings.InputFilename, errno);
    }
    if (run.InputCopy.Size() > kLargestTable) {
        const int64_t size = run.InputCopy.Size();
        run.InputCopy.Data() = std::string();
        throw tooLarge(size);
    }
    if (const std::string why = UnreadableText(run.InputCopy.Data()); !why.empty()) {
        run.InputCopy.Data() = std::string();
        throw Error("The probe table \"" + FullPath(settings.InputFilename) + "\" " + why);
    }
    observer.PhaseChanged(RunPhase::Grouping, run.InputCopy.Size());

    TableSummary& table = run.Table;
    bool crlf = false, lf = false;
    auto noteEnd = [&](LineEnd end) {
        crlf = crlf || end == LineEnd::CrLf;
        lf = lf || end == LineEnd::Lf;
    };
    run.InputCopy.Seek(0);
    std::string line;
    LineEnd end = LineEnd::None;
    ReadLine(run.InputCopy, line, &end);
    noteEnd(end);
    run.HeaderLine = line + "\r\n";

    ProbeFields fields;
    int64_t read = 0;
    int32_t lineNumber = 1;
    while (run.InputCopy.Position() < run.InputCopy.Size()) {
        const auto offset = static_cast<int32_t>(run.InputCopy.Position());
        ReadLine(run.InputCopy, line, &end);
        noteEnd(end);
        ++lineNumber;
        read += static_cast<int64_t>(line.size());
        observer.PhaseProgress(read);
        if (IsBlankText(line)) continue;

        ProbeRecord record;
        record.line = lineNumber;
        record.lineOffset = offset;
        record.lineLength = static_cast<int32_t>(line.size());
        // A line with fewer than four fields holds no probe; it must not borrow the gene or
        // sequence of the line before it.
        if (!TakeProbeFields(line, fields)) {
            record.skipReason = "fewer than four fields";
        } else if (fields.sequence.find("***") != std::string::npos) {
            ++table.starred;  // marked by the design program as no probe: only counted
            continue;
        } else {
            record.skipReason = SequenceProblem(fields.sequence);
        }
        if (!record.skipReason.empty()) {
            record.outcome = ProbeOutcome::Skipped;
            table.skipped.push_back({lineNumber, record.skipReason});
            // What a skipped line held is kept for the results table, not a whole chromosome.
            if (fields.sequence.size() > 100)
                fields.sequence = fields.sequence.substr(0, 100) + "...";
        } else {
            const std::string codes = AmbiguityCodes(fields.sequence);
            if (!codes.empty()) {
                table.warnings.push_back(
                    {lineNumber, "the probe holds the ambiguity code " + codes +
                                     ", which no genome base matches exactly"});
            }
        }
        record.id = std::move(fields.id);
        record.gene = std::move(fields.gene);
        record.sequence = std::move(fields.sequence);
        run.Records.push_back(std::move(record));
    }
    table.lineEnds = crlf && lf ? LineEnds::Mixed
                     : lf       ? LineEnds::Lf
                     : crlf     ? LineEnds::CrLf
                                : LineEnds::None;
}

void FillGeneTable(PreparedRun& run, GeneTable& table) {
    run.Table.probes = 0;
    run.Table.duplicates = 0;
    run.Table.dropped.clear();
    for (ProbeRecord& record : run.Records) {
        if (record.outcome == ProbeOutcome::Skipped) continue;
        const ProbeRecord* earlier = nullptr;
        if (table.InsertProbe(record, &earlier)) {
            ++run.Table.probes;
        } else {
            // The same probe twice for one gene: the first line is checked, this one dropped.
            ++run.Table.duplicates;
            record.outcome = ProbeOutcome::Skipped;
            record.skipReason = "the same probe as line " + std::to_string(earlier->line);
            run.Table.dropped.push_back({record.line, record.skipReason});
        }
    }
    run.Table.genes = static_cast<int32_t>(table.Genes().size());
    table.Order();
}

PreparationProblems PrepareTable(const RunSettings& settings, RunObserver& observer,
                                 PreparedRun& run, GeneTable& table) {
    table.Clear();
    PreparationProblems problems;
    try {
        ReadProbeTable(settings, observer, run);
        problems.tableRead = true;
        FillGeneTable(run, table);
        if (run.Table.probes == 0) {
            std::string message =
                "No probe to check in \"" + FullPath(settings.InputFilename) + "\"";
            if (!run.Table.skipped.empty()) message += ": " + run.Table.skipped.front().Text();
            problems.table.push_back(message);
        }
    } catch (const Error& e) {
        problems.table.push_back(e.what());
    }
    problems.paths = CheckRunPaths(settings);
    return problems;
}

}  // namespace pembrask
