#include "pipeline/search/BlastSearch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/judging/ReportSplitter.h"
#include "pipeline/search/ClusterSearch.h"
#include "process/ChildProcess.h"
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
    // Both sides with their links resolved: blastall resolves ".." from where its folder
    // really is, so a path made relative to a link's name would lead elsewhere.
    std::error_code failed;
    fs::path from = fs::weakly_canonical(fs::path(FullPath(blastDirectory)), failed);
    if (failed) from = fs::path(FullPath(blastDirectory));
    if (!from.has_filename()) from = from.parent_path();
    fs::path to = fs::weakly_canonical(fs::path(FullPath(database)), failed);
    if (failed) to = fs::path(FullPath(database));
    const fs::path relative = to.lexically_relative(from);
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

BlastSearch::~BlastSearch() {
    RemoveFolder();
}

std::string BlastSearch::Folder(std::string& error) const {
    std::lock_guard<std::mutex> guard(folderLock_);
    if (!folder_.empty()) return folder_;
    std::string pattern = call_.directory + ".pembrask-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = "no folder for its query and report could be made in \"" +
                FullPath(call_.directory.empty() ? "." : call_.directory) +
                "\": " + SystemErrorText(errno);
        return "";
    }
    folder_ = pattern.substr(call_.directory.size()) + "/";
    return folder_;
}

void BlastSearch::RemoveFolder() {
    std::lock_guard<std::mutex> guard(folderLock_);
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(call_.directory + folder_, ignored);
    folder_.clear();
}

namespace {

// Writes a new file of this user's alone: never through whatever lies under its name.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

}  // namespace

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
                               const std::function<void()>& queryWritten,
                               const std::atomic<bool>* cancel,
                               const std::function<void(const std::string&)>& onStall) const {
    SearchOutcome outcome;
    // The run's tag in the names keeps this run's files apart from those of any other run in
    // the same folder, also from a report a killed run's orphaned blastall may still write.
    const std::string folder = Folder(outcome.missingReason);
    if (folder.empty()) return outcome;
    const std::string stem = folder + (runTag_.empty() ? jobNumber : runTag_ + "-" + jobNumber);
    const std::string queryPath = call_.directory + stem + ".in";
    const std::string reportPath = call_.directory + stem + ".out";
    // Whatever lies under these names was not written by this search.
    ::unlink(reportPath.c_str());
    ::unlink(queryPath.c_str());

    if (!WriteNewFile(queryPath, QueryFileText(queries))) {
        outcome.missingReason = "the query file \"" + FullPath(queryPath) +
                                "\" could not be written: " + SystemErrorText(errno);
        // Whatever part of it was written (a full disk) goes too.
        ::unlink(queryPath.c_str());
        return outcome;
    }
    if (queryWritten) queryWritten();

    const std::vector<std::string> args = call_.Arguments(stem, settings_.DualProcessor);
    ChildOptions options;
    options.workDir = call_.directory;
    options.cancel = cancel;
    ChildResult child;
    if (UsesSlurm(settings_)) {
        // srun waits for the job; blastall runs on a node, in the BLAST folder as seen there.
        const std::string folder = FullPath(call_.directory.empty() ? "." : call_.directory);
        child = RunChild(LocateProgram("srun"),
                         SrunArguments(settings_, runTag_, folder, niceIncrement,
                                       FullPath(settings_.BlastLocation), args),
                         options);
    } else {
        // On a cluster, srun waits here with little processor time of its own while the job
        // runs on a node: only a search on this machine is watched for progress.
        options.niceIncrement = niceIncrement;
        options.onStall = onStall;
        child = RunChild(settings_.BlastLocation, args, options);
    }
    outcome.childStarted = child.started;
    outcome.cancelled = child.cancelled;

    const bool read = ReadFileBytes(reportPath, outcome.report);
    const int readError = errno;
    // A report counts only when its search succeeded: the child exited with status 0 and the
    // report is whole. A child killed or failed half way may leave an empty or half report,
    // which would judge its probes on what it had not yet found.
    if (!child.started) {
        outcome.missingReason = child.Describe();
    } else if (child.cancelled) {
        outcome.missingReason = "it was stopped";
    } else if (!read && readError == ENOENT) {
        outcome.missingReason = "it wrote no report (" + child.Describe() + ")";
    } else if (!read) {
        outcome.missingReason = "its report \"" + FullPath(reportPath) +
                                "\" could not be read: " + SystemErrorText(readError);
    } else if (!child.exited || child.exitStatus != 0) {
        outcome.missingReason = "it failed (" + child.Describe() + ")";
    } else if (!IsWholeReport(outcome.report)) {
        outcome.missingReason = outcome.report.empty()
                                    ? "its report is empty"
                                    : "its report is incomplete: it ends before the database "
                                      "footer";
    }
    ::unlink(reportPath.c_str());
    ::unlink(queryPath.c_str());
    if (!outcome.missingReason.empty()) {
        outcome.report.clear();
        return outcome;
    }
    outcome.gotReport = true;
    return outcome;
}

}  // namespace pembrask
