#pragma once

#include <string>
#include <vector>

namespace blastall {

// Runs a program directly (no shell), waits for it and collects what it wrote on both
// output streams.
class ChildProcess {
public:
    struct Result {
        bool started = false;
        int exitStatus = -1;  // 128 + signal number when the program was killed
        std::string out;
        std::string err;
        std::string startError;  // the system's text when the program could not be started
    };

    static Result run(const std::string& program, const std::vector<std::string>& args);

    // The program file named `name` in the folder of the running executable, else the first
    // executable of that name on PATH; empty when there is none.
    static std::string locate(const std::string& name);
};

}  // namespace blastall
