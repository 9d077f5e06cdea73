/*
 * Passes the arguments after the program name, with standard output and error, to RunCli.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "process/Signals.h"

int main(int argc, char** argv) {
    pembrask::IgnoreWriteSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return pembrask::cli::RunCli(args, std::cout, std::cerr);
}
