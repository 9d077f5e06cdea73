#pragma once

// Starting the search program as a child process: an argument list (never a command line
// that something splits again), a working directory, a lower priority on request, and a
// wait without time limit on the calling thread.

#include <string>
#include <vector>

namespace pembrask {

struct ChildResult {
    bool started = false;   // the program was found and executed
    int startError = 0;     // errno of the failed start when not started
    bool exited = false;    // ended by exit() rather than a signal
    int exitStatus = 0;
    int signal = 0;         // the signal that ended it, when not exited
    std::string errorText;  // the start of what it wrote to stderr

    // "exit status 1: <first line of stderr>", "killed by signal 11 (Segmentation fault)".
    std::string Describe() const;
};

// Runs program (a path, resolved against this process's current directory, never searched
// on PATH) with args in workDir; niceIncrement > 0 lowers the child's priority by that many
// steps. Standard input and output are /dev/null; standard error is collected.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir, int niceIncrement);

// Ends every child still running (with their own children): for a program that must stop at
// once.
void KillRunningChildren();

}  // namespace pembrask
