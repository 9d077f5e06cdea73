#include "pipeline/search/ClusterSearch.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "base/Errors.h"
#include "process/ChildProcess.h"
#include "settings/RunSettings.h"

namespace pembrask {

namespace {

const char* const kJobName = "pembrask";

// A SLURM client's standard output, or "" when it could not be run.
std::string ClientOutput(const std::string& program, const std::vector<std::string>& args,
                         ChildResult& result) {
    std::string output;
    ChildOptions options;
    options.outputText = &output;
    result = RunChild(LocateProgram(program), args, options);
    return output;
}

// srun's options that take no value, or one only after "=" (--exclusive[=user]): a word
// after one of them is no value of its, and srun would start it as the job's program.
bool TakesNoSeparateValue(const std::string& option) {
    static const char* const kSwitches[] = {
        "--contiguous", "--disable-status", "--exact", "--exclusive", "--help", "--hold",
        "--immediate", "--kill-on-bad-exit", "--label", "--multi-prog", "--nice", "--no-allocate",
        "--no-kill", "--overcommit", "--overlap", "--oversubscribe", "--preserve-env", "--pty",
        "--quiet", "--quit-on-interrupt", "--reboot", "--send-libs", "--spread-job",
        "--test-only", "--unbuffered", "--usage", "--use-min-nodes", "--verbose", "--version",
        "--whole", "--x11", "--no-requeue", "--mpi-help",
        "-E", "-H", "-I", "-K", "-O", "-Q", "-V", "-X", "-Z", "-h", "-k", "-l", "-q", "-s",
        "-u", "-v"};
    for (const char* known : kSwitches) {
        if (option == known) return true;
    }
    return false;
}

// Why the words of "Cluster Options" are not all options for srun, "" when they are. Each
// word must be an option ("--partition=short", "-p") or the value of the option before it
// ("-p short"); any other word would be taken by srun as the program to run, in place of
// blastall, and every search would end without a report.
std::string NotAnOption(const std::vector<std::string>& words) {
    std::string previous;  // the word before, when it is an option that may take the next
    for (const std::string& word : words) {
        if (word == "--") return "\"--\" would end srun's options";
        if (word.size() > 1 && word[0] == '-') {
            // "--name" and "-x" may take the next word; "--name=value" and "-xvalue" not.
            const bool open = word.find('=') == std::string::npos &&
                              (word.compare(0, 2, "--") == 0 || word.size() == 2) &&
                              !TakesNoSeparateValue(word);
            previous = open ? word : "";
            continue;
        }
        if (previous.empty()) {
            return "\"" + word + "\" is no option, and srun would run it as the job's program " +
                   "instead of blastall; give options only, such as --partition=short";
        }
        previous.clear();
    }
    return "";
}

}  // namespace

bool UsesSlurm(const RunSettings& settings) {
    return settings.Cluster == "slurm";
}

bool SplitWords(const std::string& text, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            if (i + 1 < text.size()) word += text[++i];
        } else if (c == '\'') {
            const size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) {
                error = "a single quote is not closed";
                return false;
            }
            word += text.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                if (text[j] == '\\' && j + 1 < text.size() &&
                    (text[j + 1] == '"' || text[j + 1] == '\\')) {
                    ++j;
                }
                word += text[j];
            }
            if (j >= text.size()) {
                error = "a double quote is not closed";
                return false;
            }
            i = j;
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return true;
}

std::string NewRunTag() {
    char host[256] = "host";
    ::gethostname(host, sizeof host - 1);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Two runs of one process may start within a millisecond.
    static std::atomic<int> runs{0};
    return std::string(kJobName) + "-" + host + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(now) + "-" + std::to_string(++runs);
}

std::vector<std::string> SrunArguments(const RunSettings& settings, const std::string& tag,
                                       const std::string& folder, int niceIncrement,
                                       const std::string& program,
                                       const std::vector<std::string>& args) {
    // The user's words come first: srun takes the last of an option given twice, so the job's
    // name and the run's tag, by which a second Ctrl-C finds the run's jobs to cancel them,
    // cannot be replaced.
    std::vector<std::string> srun;
    std::string error;
    if (!SplitWords(settings.ClusterOptions, srun, error)) srun.clear();
    srun.insert(srun.end(),
                {
                    std::string("--job-name=") + kJobName,
                    "--comment=" + tag,
                    "--ntasks=1",
                    std::string("--cpus-per-task=") + (settings.DualProcessor ? "2" : "1"),
                    "--chdir=" + folder,
                });
    if (niceIncrement > 0) srun.push_back("--nice=" + std::to_string(niceIncrement));
    srun.push_back(program);
    srun.insert(srun.end(), args.begin(), args.end());
    return srun;
}

std::vector<std::string> CheckCluster(const RunSettings& settings) {
    std::vector<std::string> problems;
    const std::string caption = SettingOf(&RunSettings::Cluster).caption;
    for (const char* client : {"srun", "squeue", "scancel", "scontrol"}) {
        if (LocateProgram(client).empty()) {
            problems.push_back(caption + ": SLURM's " + client +
                               " is not found on PATH; a run searches on a SLURM cluster from a "
                               "machine that has its client programs");
        }
    }
    std::vector<std::string> words;
    std::string error;
    const std::string optionsCaption = SettingOf(&RunSettings::ClusterOptions).caption;
    if (!SplitWords(settings.ClusterOptions, words, error)) {
        problems.push_back(optionsCaption + ": " + error + " in \"" + settings.ClusterOptions +
                           "\"");
    }
    if (const std::string why = NotAnOption(words); !why.empty()) {
        problems.push_back(optionsCaption + ": " + why);
    }
    for (const std::string& word : words) {
        // srun takes "--comm" and the like for --comment.
        const std::string option = word.substr(0, word.find('='));
        if (option.size() >= 6 && std::string("--comment").compare(0, option.size(), option) == 0) {
            problems.push_back(optionsCaption + ": \"" + word +
                               "\" would replace the comment that tags the run's jobs, by which "
                               "they are found and cancelled; leave it out");
        }
    }
    if (const char* conf = std::getenv("SLURM_CONF")) {
        if (::access(conf, R_OK) != 0) {
            problems.push_back(caption + ": SLURM_CONF names \"" + FullPath(conf) +
                               "\", which cannot be read (" + SystemErrorText(errno) + ")");
        }
    }
    if (!problems.empty()) return problems;
    // A controller that does not answer would leave every search waiting; `scontrol ping`
    // tells at once.
    ChildResult ping;
    const std::string answer = ClientOutput("scontrol", {"ping"}, ping);
    if (!ping.started || !ping.exited || ping.exitStatus != 0 ||
        answer.find("UP") == std::string::npos) {
        std::string said = answer + ping.errorText;
        while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
        for (char& c : said) {
            if (c == '\n') c = ' ';
        }
        problems.push_back(caption + ": the SLURM controller does not answer (scontrol ping: " +
                           (said.empty() ? ping.Describe() : said) + ")");
    }
    return problems;
}

int CancelClusterJobs(const std::string& tag) {
    ChildResult listed;
    const std::string jobs = ClientOutput(
        "squeue", {"--noheader", "--me", std::string("--name=") + kJobName, "--format=%i %k"},
        listed);
    std::vector<std::string> ids;
    std::istringstream lines(jobs);
    std::string id, comment;
    while (lines >> id >> comment) {
        if (comment == tag) ids.push_back(id);
    }
    if (ids.empty()) return 0;
    RunChild(LocateProgram("scancel"), ids, ChildOptions{});
    return static_cast<int>(ids.size());
}

}  // namespace pembrask
