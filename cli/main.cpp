#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/SignalWatcher.h"

int main(int argc, char** argv) {
    pembrask::cli::IgnoreWriteSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return pembrask::cli::RunCli(args, std::cout, std::cerr);
}
