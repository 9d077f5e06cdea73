#include "process/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

extern char** environ;

namespace pembrask {

namespace {

// The children alive; true for those that lead a process group of their own.
std::mutex childrenLock;
std::map<pid_t, bool> children;

std::string fullPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

std::string systemErrorText(int errnoValue) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in the buffer.
    return strerror_r(errnoValue, buffer, sizeof buffer);
}

bool executable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

// This process's environment with `extra` ("NAME=value") set on top.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.compare(0, name.size(), name) == 0;
        if (!replaced) out.push_back(entry);
    }
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Everything from the start of a memory file.
void readAll(int fd, std::string& out) {
    char buffer[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            out.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
}

}  // namespace

void KillRunningChildren() {
    std::lock_guard<std::mutex> guard(childrenLock);
    for (const auto& [pid, leader] : children) ::kill(leader ? -pid : pid, SIGTERM);
}

std::string ChildResult::Describe() const {
    if (!started) return "could not be started: " + systemErrorText(startError);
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
    ChildOptions options;
    options.workDir = workDir;
    options.niceIncrement = niceIncrement;
    return RunChild(program, args, options);
}

namespace {

// What /proc tells of a process group: the processor time of its members (with that of
// their children already ended), and one member that is stopped, if any.
struct GroupUse {
    long long ticks = 0;
    std::string stopped;  // "blastn (process 1234)"
};

GroupUse ReadGroupUse(pid_t group) {
    GroupUse use;
    DIR* proc = ::opendir("/proc");
    if (!proc) return use;
    while (const dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (*name < '1' || *name > '9') continue;
        std::ifstream in(std::string("/proc/") + name + "/stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // "pid (comm) state ppid pgrp ... utime stime cutime cstime ...": comm may hold
        // blanks and parentheses, so the fields are counted after its last ')'.
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        long long ppid = 0, pgrp = 0;
        fields >> state >> ppid >> pgrp;
        if (!fields || pgrp != group) continue;
        std::string skip;
        for (int i = 0; i < 8; ++i) fields >> skip;  // session .. cmajflt
        long long utime = 0, stime = 0, cutime = 0, cstime = 0;
        fields >> utime >> stime >> cutime >> cstime;
        use.ticks += utime + stime + cutime + cstime;
        if ((state == 'T' || state == 't') && use.stopped.empty()) {
            use.stopped = stat.substr(open + 1, close - open - 1) + " (process " + name + ")";
        }
    }
    ::closedir(proc);
    return use;
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options) {
    ChildResult result;
    // Resolved here: the child may start in another directory.
    const std::string path = fullPath(program);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = pointers(argStrings);
    std::vector<std::string> envStrings = mergedEnvironment(options.environment);
    std::vector<char*> envp = pointers(envStrings);

    int errorPipe[2] = {-1, -1};
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        result.startError = errno;
        return result;
    }
    // Output kept in memory goes to a memory file rather than a pipe: this thread is then
    // woken once, when the child ends, not for every chunk it writes. On a busy machine each
    // wake-up waits for a free core.
    int outputMemory = -1;
    if (options.outputFd < 0 && options.outputText) {
        outputMemory = ::memfd_create("child-stdout", MFD_CLOEXEC);
        if (outputMemory < 0) {
            result.startError = errno;
            ::close(errorPipe[0]);
            ::close(errorPipe[1]);
            return result;
        }
    }

    // The child inherits the nice value of the thread that starts it; each job has a thread
    // of its own, so lowering this one's priority affects nothing else.
    if (options.niceIncrement > 0) {
        errno = 0;
        const int current = ::getpriority(PRIO_PROCESS, 0);
        if (errno == 0) ::setpriority(PRIO_PROCESS, 0, current + options.niceIncrement);
    }

    // posix_spawn rather than fork: a large process (the window) need not copy its page
    // tables for every search, and a program that cannot be started is reported at once.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.inputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.inputFd, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    const int outputFd = options.outputFd >= 0 ? options.outputFd : outputMemory;
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    if (!options.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A program may ignore SIGXFSZ and SIGPIPE to see its failed writes as errors; its
    // children get them as any program does.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.ownProcessGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    int spawnError = 0;
    {
        // Registered under the lock, so that KillRunningChildren never misses a child.
        std::lock_guard<std::mutex> guard(childrenLock);
        spawnError =
            ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
        if (spawnError == 0) children[pid] = options.ownProcessGroup;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(errorPipe[1]);
    if (spawnError != 0) {
        ::close(errorPipe[0]);
        if (outputMemory >= 0) ::close(outputMemory);
        result.startError = spawnError;
        return result;
    }

    // Drain stderr so that a chatty child never blocks on a full pipe, until the child has
    // ended and nothing more waits in the pipe. The end of the child is what counts, not the
    // end of the pipe: a process the child left behind may hold its stderr open for ever.
    char buffer[4096];
    int status = 0;
    bool ended = false;
    bool cancelled = false;
    std::chrono::steady_clock::time_point termSent;
    bool killSent = false;
    const auto signalChild = [&](int sig) {
        ::kill(options.ownProcessGroup ? -pid : pid, sig);
    };
    const auto watchCancel = [&] {
        if (!options.cancel || !options.cancel->load()) return;
        const auto now = std::chrono::steady_clock::now();
        if (!cancelled) {
            cancelled = true;
            termSent = now;
            signalChild(SIGTERM);
            // A stopped process takes its SIGTERM only once it goes on.
            signalChild(SIGCONT);
        } else if (!killSent && now - termSent > std::chrono::seconds(3)) {
            killSent = true;
            signalChild(SIGKILL);
        }
    };
    // Progress: the group's processor time, looked at about once a second.
    const bool watchProgress = options.onStall && options.ownProcessGroup;
    auto lastLook = std::chrono::steady_clock::now();
    auto lastProgress = lastLook;
    long long lastTicks = -1;
    std::string stallTold;
    const std::string programName = program.substr(program.rfind('/') + 1);
    const auto watchStall = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (!watchProgress || now - lastLook < std::chrono::seconds(1)) return;
        lastLook = now;
        const GroupUse use = ReadGroupUse(pid);
        if (use.ticks != lastTicks) {
            lastTicks = use.ticks;
            lastProgress = now;
        }
        std::string stall;
        const auto idle =
            std::chrono::duration_cast<std::chrono::seconds>(now - lastProgress).count();
        if (!use.stopped.empty()) {
            const bool itself = use.stopped.find("(process " + std::to_string(pid) + ")") !=
                                std::string::npos;
            stall = use.stopped + " is stopped (by SIGSTOP or Ctrl-Z)" +
                    (itself ? "" : ", and " + programName + " waits for it") +
                    ": it goes on after a SIGCONT";
        } else if (idle >= options.stallSeconds) {
            stall = programName + " (process " + std::to_string(pid) +
                    ") has used no processor time for " + std::to_string(idle) + " s";
        }
        // Told once when it starts, and once when it is over; the seconds do not count as news.
        const bool same = stall.empty() == stallTold.empty() &&
                          stall.substr(0, stall.find(" for ")) ==
                              stallTold.substr(0, stallTold.find(" for "));
        if (!same) {
            stallTold = stall;
            options.onStall(stall);
        }
    };
    for (;;) {
        if (!ended) {
            watchCancel();
            watchStall();
        }
        pollfd ready{errorPipe[0], POLLIN, 0};
        const int events = ::poll(&ready, 1, ended ? 0 : 500);
        if (events < 0 && errno == EINTR) continue;
        if (events > 0) {
            const ssize_t got = ::read(errorPipe[0], buffer, sizeof buffer);
            if (got == 0) break;
            if (got < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (result.errorText.size() < options.errorTextLimit) {
                result.errorText.append(buffer, static_cast<size_t>(got));
            }
            continue;
        }
        if (ended || events < 0) break;
        pid_t waited;
        while ((waited = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        ended = waited == pid;
    }
    ::close(errorPipe[0]);

    if (!ended && (options.cancel || watchProgress)) {
        // Its stderr is closed but it runs on: the cancel flag is still watched.
        for (;;) {
            pid_t waited;
            while ((waited = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
            }
            if (waited == pid || waited < 0) {
                ended = waited == pid;
                break;
            }
            watchCancel();
            watchStall();
            ::usleep(100 * 1000);
        }
    }
    if (!ended) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    {
        std::lock_guard<std::mutex> guard(childrenLock);
        children.erase(pid);
    }
    if (!stallTold.empty()) options.onStall("");
    if (outputMemory >= 0) {
        readAll(outputMemory, *options.outputText);
        ::close(outputMemory);
    }

    result.started = true;
    result.cancelled = cancelled;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

namespace {

// Whether no one but its owner may write the file or folder (nor replace what is in it).
bool OnlyOwnerWrites(const struct stat& info) {
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A program beside this one is run only when it and its folder belong to this user (or to the
// system) and no one else may write either: a folder others can write could hold any program
// under that name, planted there to run as whoever runs this one.
bool OwnedAndClosed(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct stat file {};
    struct stat dir {};
    if (::stat(path.c_str(), &file) != 0 || ::stat(folder.c_str(), &dir) != 0) return false;
    const uid_t me = ::geteuid();
    return (file.st_uid == me || file.st_uid == 0) && (dir.st_uid == me || dir.st_uid == 0) &&
           OnlyOwnerWrites(file) && OnlyOwnerWrites(dir);
}

// A folder of PATH that others may write is passed over, for the same reason.
bool ClosedFolder(const std::string& folder) {
    struct stat dir {};
    return ::stat(folder.c_str(), &dir) == 0 && OnlyOwnerWrites(dir);
}

}  // namespace

std::string LocateProgram(const std::string& name, const std::string& beside,
                          const std::string& path) {
    if (!beside.empty()) {
        const std::string candidate = beside + "/" + name;
        if (executable(candidate) && OwnedAndClosed(candidate)) return candidate;
    }
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + name;
        if (executable(candidate) && ClosedFolder(dir)) return candidate;
    }
    return {};
}

std::string LocateProgram(const std::string& name) {
    char own[4096];
    const ssize_t n = ::readlink("/proc/self/exe", own, sizeof own - 1);
    std::string beside;
    if (n > 0) {
        const std::string exe(own, static_cast<size_t>(n));
        beside = exe.substr(0, exe.rfind('/'));
    }
    const char* path = std::getenv("PATH");
    return LocateProgram(name, beside, path ? path : "/usr/bin:/bin");
}

}  // namespace pembrask
