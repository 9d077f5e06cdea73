#pragma once

// pembrask-cli: the checking pipeline without a window.
//
// Each command lives in a file of its own (cli/<Name>Command.cpp) and is one function that
// takes the options every command shares, its own remaining arguments and the two output
// streams, and returns the exit status; the table in Cli.cpp lists them. Output goes only to
// the streams handed in, so tests capture it.

#include <iosfwd>
#include <string>
#include <vector>

#include "settings/RunSettings.h"

namespace pembrask::cli {

// Exit statuses shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // a file could not be read or written, a run failed
constexpr int kExitUsage = 2;    // the command line was wrong

// The options every command takes, parsed before the command runs.
struct CommonOptions {
    std::string configFile;              // --config FILE; empty: the workspace's or user's
    std::vector<std::string> overrides;  // --set KEY=VALUE, in the order given
    bool quiet = false;                  // --quiet: no line that names the settings used
};

using CommandFunction = int (*)(const CommonOptions& options, const std::vector<std::string>& args,
                                std::ostream& out, std::ostream& err);

struct Command {
    const char* name;
    const char* summary;  // one line for `pembrask-cli --help`
    const char* help;     // `pembrask-cli NAME --help`; the common options are added after it
    CommandFunction run;
};

// Every command, in the order `pembrask-cli --help` lists them.
const std::vector<const Command*>& Commands();

// Runs pembrask-cli on its arguments (without the program's name).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The settings a command works with: the INI file of --config; else the workspace's settings
// file (pembrask.ini in the current folder); else the user's store; then every --set in
// order. One line on err says which (unless --quiet). Messages about damaged stored values go
// to err and the command goes on with their defaults. Returns kExitOk, or the exit status to
// end the command with after a one-line message on err. source, when given, receives the
// words of that line, for a run's report.
int LoadCommandSettings(const CommonOptions& options, RunSettings& settings, std::ostream& err,
                        std::string* source = nullptr);

// The one-line error format of every command: "pembrask-cli: <message>".
void PrintError(std::ostream& err, const std::string& message);

// Reads a whole file; on failure returns false with the user's message in error.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

}  // namespace pembrask::cli
