#pragma once

// What `run` and `rejudge` share: a whole run with its progress on standard error, Ctrl-C as
// Stop, the run's report, and the counts at its end.

#include <iosfwd>
#include <string>

#include "pipeline/run/ProbeRun.h"

namespace pembrask::cli {

// Judging again ended with probes that had no kept report: the outputs are incomplete.
constexpr int kExitIncomplete = 3;

// Runs with the settings and options given, writes the report (to reportPath, or beside the
// passed-probe file when empty) and prints the counts on out. Returns the exit status.
int ExecuteRun(const RunSettings& settings, const RunOptions& runOptions, std::string reportPath,
               std::ostream& out, std::ostream& err);

}  // namespace pembrask::cli
