#include "pipeline/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "pipeline/Errors.h"

namespace pembrask {

namespace {

constexpr size_t kErrorTextLimit = 4096;

// The children alive, each the leader of its own process group.
std::mutex childrenLock;
std::set<pid_t> children;

}  // namespace

void KillRunningChildren() {
    std::lock_guard<std::mutex> guard(childrenLock);
    for (pid_t pid : children) ::kill(-pid, SIGTERM);
}

std::string ChildResult::Describe() const {
    if (!started) return "could not be started: " + SystemErrorText(startError);
    std::string text;
    if (exited) {
        text = "exit status " + std::to_string(exitStatus);
    } else {
        text = "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    const std::string firstLine = errorText.substr(0, errorText.find('\n'));
    if (!firstLine.empty()) text += ": " + firstLine;
    return text;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir, int niceIncrement) {
    ChildResult result;
    // Resolved here: the child starts in its own directory.
    const std::string path = FullPath(program);

    std::vector<std::string> argStrings;
    argStrings.reserve(args.size() + 1);
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    int errorPipe[2] = {-1, -1};
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        result.startError = errno;
        return result;
    }

    // The child inherits the nice value of the thread that starts it; each job has a thread
    // of its own, so lowering this one's priority affects nothing else.
    if (niceIncrement > 0) {
        errno = 0;
        const int current = ::getpriority(PRIO_PROCESS, 0);
        if (errno == 0) ::setpriority(PRIO_PROCESS, 0, current + niceIncrement);
    }

    // posix_spawn rather than fork: a large process (the window) need not copy its page
    // tables for every search, and a program that cannot be started is reported at once.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    // Its own process group keeps a Ctrl-C meant for this program away from the child:
    // "Stop" lets the searches alive finish.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    int spawnError = 0;
    {
        // Registered under the lock, so that KillRunningChildren never misses a child.
        std::lock_guard<std::mutex> guard(childrenLock);
        spawnError = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
        if (spawnError == 0) children.insert(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(errorPipe[1]);
    if (spawnError != 0) {
        ::close(errorPipe[0]);
        result.startError = spawnError;
        return result;
    }

    // Drain stderr to its end so that a chatty child never blocks on a full pipe.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(errorPipe[0], buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (result.errorText.size() < kErrorTextLimit) {
            result.errorText.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(errorPipe[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> guard(childrenLock);
        children.erase(pid);
    }

    result.started = true;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace pembrask
