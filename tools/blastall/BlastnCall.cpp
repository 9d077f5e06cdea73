#include "BlastnCall.h"

#include <cstring>
#include <iostream>
#include <set>

#include "SearchError.h"
#include "process/ChildProcess.h"

namespace blastall {

std::string BlastnCall::FirstErrorLine(const std::string& err) {
    // BLAST+ explains a failure over one or more lines; the one that names the error is enough.
    std::string first;
    size_t pos = 0;
    while (pos < err.size()) {
        size_t end = err.find('\n', pos);
        if (end == std::string::npos) end = err.size();
        std::string line = err.substr(pos, end - pos);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && first.empty()) first = line;
        if (line.find("rror") != std::string::npos) return line;
        pos = end + 1;
    }
    return first;
}

std::string BlastnCall::Run(const std::string& blastn, const std::vector<std::string>& args,
                            const std::vector<std::string>& environment, const MemoryFile& input,
                            const MemoryFile& output) {
    pembrask::ChildOptions child;
    child.ownProcessGroup = false;  // whatever ends this program ends blastn too
    child.environment = environment;
    child.inputFd = input.Fd();
    child.outputFd = output.Fd();
    child.errorTextLimit = 1 << 20;
    const pembrask::ChildResult run = pembrask::RunChild(blastn, args, child);
    if (!run.started) {
        throw SearchError("cannot start " + blastn + ": " + std::strerror(run.startError), 1);
    }
    const int status = run.exited ? run.exitStatus : 128 + run.signal;
    if (status != 0) {
        const std::string why = FirstErrorLine(run.errorText);
        throw SearchError(why.empty() ? "blastn ended with status " + std::to_string(status) : why,
                          status);
    }
    PassOnWarnings(run.errorText);
    return run.errorText;
}

std::string BlastnCall::MessageWarning(const std::string& message) {
    std::string text = message;
    static const std::string kNoHits = "No hits found";
    for (size_t at; (at = text.find(kNoHits)) != std::string::npos;) text.erase(at, kNoHits.size());
    // One line, its blanks and line breaks each run made one blank.
    std::string warning;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (blank && (warning.empty() || warning.back() == ' ')) continue;
        warning += blank ? ' ' : c;
    }
    while (!warning.empty() && warning.back() == ' ') warning.pop_back();
    return warning.empty() ? "" : "Warning: [blastn] " + warning + "\n";
}

void BlastnCall::PassOnWarnings(const std::string& err) {
    // A warning of blastn's (a query whose statistics cannot be computed, a scoring it had to
    // change) says why a report may hold no hits; the fast path may search a query twice, so
    // each line goes out once.
    static std::set<std::string> passedOn;
    size_t pos = 0;
    while (pos < err.size()) {
        size_t end = err.find('\n', pos);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(pos, end - pos);
        if (line.find_first_not_of(" \r") != std::string::npos && passedOn.insert(line).second) {
            std::cerr << line << '\n';
        }
        pos = end + 1;
    }
    std::cerr.flush();
}

}  // namespace blastall
