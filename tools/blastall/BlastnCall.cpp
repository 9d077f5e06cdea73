#include "BlastnCall.h"

#include <cstring>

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
    return run.errorText;
}

}  // namespace blastall
