#pragma once

// Searches as SLURM jobs. With "Cluster" set to "slurm", every blastall call is started
// through `srun`, which blocks until its job has ended and so fits a job's wait: one task,
// the CPUs "Dual Processor" asks for, the job name "pembrask" and the run's own tag as the
// job's comment, so that `squeue -n pembrask -o '%i %k'` finds a run's jobs. The BLAST folder
// and the database lie on storage the nodes share; query and report files go through it, and
// only this program writes the outputs.

#include <string>
#include <vector>

namespace pembrask {

struct RunSettings;

// Whether the settings send the searches to a SLURM cluster.
bool UsesSlurm(const RunSettings& settings);

// The words of a text as a shell would split them, without running one: blanks separate
// words, single quotes keep everything, double quotes keep all but \" and \\, a backslash
// keeps the next character. Returns false, with the reason in error, for an unclosed quote.
bool SplitWords(const std::string& text, std::vector<std::string>& words, std::string& error);

// A tag that tells this run's jobs from every other: "pembrask-HOST-PID-TIME-N".
std::string NewRunTag();

// The arguments of `srun` that run program with args as a job of the run tagged tag, in
// folder (absolute), with the "Cluster Options" words first and the run's own after them,
// so that the run's own win where both name an option. niceIncrement > 0
// asks the scheduler for that much lower a priority ("Slower").
std::vector<std::string> SrunArguments(const RunSettings& settings, const std::string& tag,
                                       const std::string& folder, int niceIncrement,
                                       const std::string& program,
                                       const std::vector<std::string>& args);

// What keeps a run from using the cluster, one message each: `srun`, `squeue`, `scancel` or
// `scontrol` not found, "Cluster Options" that cannot be split or hold a word that is neither
// an option nor the value of the option before it (srun would run it in place of blastall),
// a "--comment" among them, a SLURM_CONF that cannot be
// read, or a controller that does not answer `scontrol ping`. Empty when all is well.
std::vector<std::string> CheckCluster(const RunSettings& settings);

// Cancels every job of the run tagged tag, running or queued; returns how many there were.
int CancelClusterJobs(const std::string& tag);

}  // namespace pembrask
