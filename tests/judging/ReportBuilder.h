#pragma once

// Pieces of a legacy blastn text report, laid out as blastall 2.2.x writes them (CR LF line
// ends), for building small reports in tests.

#include <string>

namespace pembrask::testing {

inline std::string Bars(size_t count) {
    return std::string(count, '|');
}

inline std::string ReportHeader() {
    return "BLASTN 2.2.4 [Aug-26-2002]\r\n\r\n\r\n"
           "Query= probe\r\n         (50 letters)\r\n\r\n"
           "Database: db/N315\r\n           2 sequences; 2,839,469 total letters\r\n\r\n"
           "Searching..done\r\n\r\n"
           "                                                                 Score    E\r\n"
           "Sequences producing significant alignments:                      (bits) Value\r\n"
           "\r\n";
}

// A hit's definition line and its length line.
inline std::string DefinitionLine(const std::string& text) {
    return ">" + text + "\r\n          Length = 1000\r\n\r\n";
}

// One alignment: score lines, the strand line, and the first block with its query line, the
// match line beneath it and the subject line.
inline std::string Alignment(const std::string& strand, int queryStart, const std::string& match,
                             int queryEnd) {
    const std::string query = "Query: " + std::to_string(queryStart) + " ";
    return " Score = 32.2 bits (16), Expect = 1.6\r\n"
           " Identities = 16/16 (100%)\r\n"
           " Strand = " +
           strand + "\r\n\r\n\r\n" + query + std::string(match.size(), 'a') + " " +
           std::to_string(queryEnd) + "\r\n" + std::string(query.size(), ' ') + match + "\r\n" +
           "Sbjct: 100 " + std::string(match.size(), 'a') + " 200\r\n\r\n\r\n";
}

inline std::string ReportFooter() {
    return "  Database: db/N315\r\n    Posted date:  Jan 1, 2002  1:00 PM\r\n"
           "Lambda     K      H\r\n    1.37    0.711     1.31 \r\n\r\n";
}

}  // namespace pembrask::testing
