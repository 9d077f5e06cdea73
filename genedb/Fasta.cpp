/*
 * Reads FASTA text line by line into records and writes records back out as FASTA. ParseFasta
 * starts a record at each '>' line, with the title trimmed at its end and the first blank-free
 * word as the ID. It appends each blank-free run of the lines that follow to the last record's
 * sequence. Text before any title only sets strayLine. AppendFastaRecord writes a title line and
 * then the sequence in lines of 80 bases.
 */
#include "genedb/Fasta.h"

namespace pembrask::genedb {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

FastaText ParseFasta(const std::string& text, size_t firstLine) {
    FastaText parsed;
    size_t lineNumber = firstLine;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        if (text[pos] == '>') {
            FastaRecord record;
            record.line = lineNumber;
            size_t titleEnd = end;
            while (titleEnd > pos + 1 && IsBlank(text[titleEnd - 1])) --titleEnd;
            record.title = text.substr(pos + 1, titleEnd - pos - 1);
            size_t idStart = 0;
            while (idStart < record.title.size() && IsBlank(record.title[idStart])) ++idStart;
            size_t idEnd = idStart;
            while (idEnd < record.title.size() && !IsBlank(record.title[idEnd])) ++idEnd;
            record.id = record.title.substr(idStart, idEnd - idStart);
            parsed.records.push_back(std::move(record));
        } else {
            // Runs of bases are appended whole: genomes are megabases of such lines.
            size_t i = pos;
            while (i < end) {
                while (i < end && IsBlank(text[i])) ++i;
                size_t run = i;
                while (run < end && !IsBlank(text[run])) ++run;
                // An empty or all-blank line, or the rest of one, adds nothing.
                if (run == i) break;
                if (parsed.records.empty()) {
                    // Only the first stray line is kept. Its number is never 0, as long as
                    // firstLine is at least 1.
                    if (!parsed.strayLine) parsed.strayLine = lineNumber;
                    break;
                }
                parsed.records.back().sequence.append(text, i, run - i);
                i = run;
            }
        }
        pos = end + 1;
        ++lineNumber;
    }
    return parsed;
}

void AppendFastaRecord(std::string& out, const std::string& title, const std::string& sequence) {
    static constexpr size_t kWidth = 80;
    out += '>';
    out += title;
    out += '\n';
    // A sequence of 200 bases gives lines of 80, 80 and 40 bases; an empty one gives the title
    // line alone.
    for (size_t i = 0; i < sequence.size(); i += kWidth) {
        out.append(sequence, i, kWidth);
        out += '\n';
    }
}

}  // namespace pembrask::genedb
