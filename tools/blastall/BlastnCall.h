#pragma once

#include <string>
#include <vector>

#include "MemoryFile.h"

namespace blastall {

// One run of blastn: queries from one memory file, output into another, standard error kept
// for the message of a failure.
class BlastnCall {
public:
    // Runs `blastn` with `args` and the extra `environment` ("NAME=value"). Throws
    // SearchError when it cannot start or ends with a failure; returns what it wrote on
    // standard error otherwise (warnings, or the cause of output that cannot be read), which
    // has also gone to this program's standard error (PassOnWarnings).
    static std::string Run(const std::string& blastn, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const MemoryFile& input,
                           const MemoryFile& output);

    // Writes the lines of blastn's standard error to this program's, each line once per
    // run of this program.
    static void PassOnWarnings(const std::string& err);

    // The warning in the message blastn's JSON output gives a search, as blastn would print
    // it on standard error ("Warning: [blastn] Query_1 q: Could not calculate ..."); empty
    // when the message says no more than "No hits found".
    static std::string MessageWarning(const std::string& message);

    // The line of blastn's standard error that names the error, else its first line.
    static std::string FirstErrorLine(const std::string& err);
};

}  // namespace blastall
