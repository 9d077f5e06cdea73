#include "pipeline/ChildProcess.h"

#include <fcntl.h>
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

void CloseBoth(int fds[2]) {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
}

// In the child between fork and exec only async-signal-safe calls are allowed.
[[noreturn]] void ChildFail(int reportFd, int error) {
    (void)!::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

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
    // Resolve before the fork: the child changes its directory first.
    const std::string path = FullPath(program);

    std::vector<std::string> argStrings;
    argStrings.reserve(args.size() + 1);
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    int startReport[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    if (::pipe2(startReport, O_CLOEXEC) != 0 || ::pipe2(errorPipe, O_CLOEXEC) != 0) {
        result.startError = errno;
        CloseBoth(startReport);
        CloseBoth(errorPipe);
        return result;
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        result.startError = errno;
        CloseBoth(startReport);
        CloseBoth(errorPipe);
        return result;
    }
    if (pid == 0) {
        // Child. Its own process group keeps a Ctrl-C meant for this program away from it:
        // "Stop" lets the searches alive finish.
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull < 0) ChildFail(startReport[1], errno);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(errorPipe[1], 2);
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ChildFail(startReport[1], errno);
        if (niceIncrement > 0) {
            errno = 0;
            const int current = ::getpriority(PRIO_PROCESS, 0);
            if (errno == 0) ::setpriority(PRIO_PROCESS, 0, current + niceIncrement);
        }
        ::execv(path.c_str(), argv.data());
        ChildFail(startReport[1], errno);
    }

    ::setpgid(pid, pid);  // also here, so that no kill can come before the child's own call
    {
        std::lock_guard<std::mutex> guard(childrenLock);
        children.insert(pid);
    }
    ::close(startReport[1]);
    ::close(errorPipe[1]);

    // The start report pipe closes on a successful exec and carries errno otherwise.
    int startError = 0;
    ssize_t n;
    do {
        n = ::read(startReport[0], &startError, sizeof startError);
    } while (n < 0 && errno == EINTR);
    ::close(startReport[0]);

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

    if (n == static_cast<ssize_t>(sizeof startError)) {
        result.startError = startError;
        return result;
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
