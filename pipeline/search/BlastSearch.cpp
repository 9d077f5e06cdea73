#include "pipeline/search/BlastSearch.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "process/ChildProcess.h"
#include "pipeline/search/ClusterSearch.h"
#include "base/Errors.h"
#include "base/FileBytes.h"
#include "settings/RunSettings.h"

namespace pembrask {

std::string BlastDirectory(const std::string& blastLocation) {
    // The last character is never looked at: "C/BLAST/" names the folder BLAST in "C/".
    for (size_t i = blastLocation.size(); i-- > 1;) {
        if (blastLocation[i - 1] == '/') return blastLocation.substr(0, i);
    }
    return "";
}

std::string DatabaseArgument(const std::string& blastDirectory, const std::string& database) {
    namespace fs = std::filesystem;
    if (blastDirectory.empty()) return database;
    fs::path from = fs::path(FullPath(blastDirectory));
    if (!from.has_filename()) from = from.parent_path();
    const fs::path relative = fs::path(FullPath(database)).lexically_relative(from);
    return relative.empty() ? database : relative.string();
}

std::vector<std::string> BlastCall::Arguments(const std::string& jobNumber,
                                              bool dualProcessor) const {
    std::vector<std::string> args = {"-p", "blastn"};
    if (dualProcessor) args.insert(args.end(), {"-a", "2"});
    args.insert(args.end(),
                {"-d", databaseArgument, "-i", jobNumber + ".in", "-o", jobNumber + ".out"});
    return args;
}

BlastSearch::BlastSearch(const RunSettings& settings, std::string runTag)
    : settings_(settings), runTag_(std::move(runTag)) {
    call_.directory = BlastDirectory(settings.BlastLocation);
    call_.databaseArgument = DatabaseArgument(call_.directory, settings.BlastDataLib);
}

std::string BlastSearch::QueryFileText(const std::vector<SearchQuery>& queries) {
    if (queries.size() == 1) return queries.front().sequence;
    std::string text;
    for (const SearchQuery& query : queries) {
        text += '>';
        text += query.title;
        text += '\n';
        text += query.sequence;
        text += '\n';
    }
    return text;
}

SearchOutcome BlastSearch::Run(const std::vector<SearchQuery>& queries,
                               const std::string& jobNumber, int niceIncrement,
                               const std::function<void()>& queryWritten) const {
    SearchOutcome outcome;
    const std::string queryPath = call_.directory + jobNumber + ".in";
    const std::string reportPath = call_.directory + jobNumber + ".out";

    if (!WriteFileBytes(queryPath, QueryFileText(queries))) {
        outcome.missingReason = "the query file \"" + FullPath(queryPath) +
                                "\" could not be written: " + SystemErrorText(errno);
        return outcome;
    }
    if (queryWritten) queryWritten();

    const std::vector<std::string> args = call_.Arguments(jobNumber, settings_.DualProcessor);
    ChildResult child;
    if (UsesSlurm(settings_)) {
        // srun waits for the job; blastall runs on a node, in the BLAST folder as seen there.
        const std::string folder = FullPath(call_.directory.empty() ? "." : call_.directory);
        child = RunChild(LocateProgram("srun"),
                         SrunArguments(settings_, runTag_, folder, niceIncrement,
                                       FullPath(settings_.BlastLocation), args),
                         call_.directory, 0);
    } else {
        child = RunChild(settings_.BlastLocation, args, call_.directory, niceIncrement);
    }
    outcome.childStarted = child.started;

    if (!ReadFileBytes(reportPath, outcome.report)) {
        if (!child.started) {
            outcome.missingReason = child.Describe();
        } else if (errno == ENOENT) {
            outcome.missingReason = "it wrote no report (" + child.Describe() + ")";
        } else {
            outcome.missingReason = "its report \"" + FullPath(reportPath) +
                                    "\" could not be read: " + SystemErrorText(errno);
        }
        outcome.report.clear();
        return outcome;
    }
    ::unlink(reportPath.c_str());
    ::unlink(queryPath.c_str());
    outcome.gotReport = true;
    return outcome;
}

}  // namespace pembrask
