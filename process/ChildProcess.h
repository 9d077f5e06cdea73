#pragma once

// Starting another program as a child process: an argument list (never a command line that
// something splits again), a working directory, extra environment variables, a lower
// priority on request, standard input and output from and to where the caller says, and a
// wait without time limit on the calling thread. Plain C++ and POSIX: the checking core and
// the blastall layer, which must start fast, both use it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pembrask {

struct ChildResult {
    bool started = false;  // the program was found and executed
    int startError = 0;    // errno of the failed start when not started
    bool exited = false;   // ended by exit() rather than a signal
    int exitStatus = 0;
    int signal = 0;         // the signal that ended it, when not exited
    bool cancelled = false;  // ended because the caller's cancel flag was raised
    std::string errorText;  // the start of what it wrote to stderr

    // "exit status 1: <first line of stderr>", "killed by signal 11 (Segmentation fault)".
    std::string Describe() const;
};

struct ChildOptions {
    std::string workDir;    // empty: this process's current directory
    int niceIncrement = 0;  // > 0 lowers the child's priority by that many steps
    // A group of its own keeps a Ctrl-C meant for this program away from the child, and lets
    // KillRunningChildren reach the child's own children too. A program that is itself such
    // a child (the blastall layer) keeps its children in its group instead, so that whatever
    // ends it ends them as well.
    bool ownProcessGroup = true;
    std::vector<std::string> environment;  // "NAME=value", set on top of this process's
    int inputFd = -1;   // standard input read from this descriptor (as positioned); -1: /dev/null
    int outputFd = -1;  // standard output written to this descriptor; -1: see outputText
    std::string* outputText = nullptr;  // when set (and no outputFd), standard output lands here
    size_t errorTextLimit = 4096;       // how much of stderr errorText keeps
    // Watched while the child runs (every half second at most): once it is set, the child
    // and its process group get SIGTERM, and SIGKILL when they are still there after a few
    // seconds. The result then says cancelled.
    const std::atomic<bool>* cancel = nullptr;
    // Told (on the waiting thread) when the child stops making progress, and again, with an
    // empty text, when it goes on: a process of its group is stopped (SIGSTOP, Ctrl-Z), or
    // the group has used no processor time for stallSeconds. Only for a child that leads its
    // own process group, whose members /proc names.
    std::function<void(const std::string&)> onStall;
    int stallSeconds = 120;
};

// Runs program (a path, resolved against this process's current directory, never searched on
// PATH: see LocateProgram) with args as `options` say. Standard input and output not
// redirected are /dev/null; standard error is collected into errorText.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options);

// Runs program (a path, resolved against this process's current directory) with args in
// workDir; niceIncrement > 0 lowers the child's priority by that many steps. Standard input
// and output are /dev/null; standard error is collected.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir, int niceIncrement);

// Ends every child still running (with their own children): for a program that must stop at
// once.
void KillRunningChildren();

// The program file named `name` in the folder of the running executable, else the first
// executable of that name on PATH; empty when there is none. The one beside is taken only
// when it and its folder belong to this user (or to root) and no one else may write either,
// and a folder of PATH that others may write is passed over: a program planted there by
// another user would run as this one.
std::string LocateProgram(const std::string& name);

// The same with the folder beside ("" for none) and the folders of PATH given.
std::string LocateProgram(const std::string& name, const std::string& beside,
                          const std::string& path);

}  // namespace pembrask
