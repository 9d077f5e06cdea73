/*
 * Starts a program by its path with posix_spawn and no shell, and sends its standard output and
 * error into two anonymous memory files. It waits for the program to end and then reads both files
 * back into a Result. locate finds the path to pass to run: a file beside the running executable
 * first, then each PATH folder in order. Standard input and the environment are inherited
 * unchanged.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace blastall {

namespace {

bool executable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

std::string ownFolder() {
    char buf[4096];
    // readlink adds no NUL, so the returned length bounds the path. On failure the folder is
    // empty.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The whole content of a memory file, read from its start.
std::string slurp(int fd) {
    std::string out;
    char buf[65536];
    // The child's descriptors 1 and 2 share this file's offset and left it at the end, so reading
    // must restart at byte 0.
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return out;
}

}  // namespace

std::string ChildProcess::locate(const std::string& name) {
    const std::string beside = ownFolder() + "/" + name;
    if (executable(beside)) return beside;
    const char* path = std::getenv("PATH");
    // With PATH unset, /usr/bin and then /bin are searched. An empty PATH entry stands for the
    // current folder.
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (executable(candidate)) return candidate;
    }
    return {};
}

ChildProcess::Result ChildProcess::run(const std::string& program,
                                       const std::vector<std::string>& args) {
    Result r;
    // The child writes into memory files rather than pipes: we are not woken for every
    // chunk it writes, only once, when it ends. On a busy machine each wake-up waits for a
    // free core, and that showed in the time per call.
    const int outFd = memfd_create("blastall-stdout", MFD_CLOEXEC);
    const int errFd = memfd_create("blastall-stderr", MFD_CLOEXEC);
    if (outFd < 0 || errFd < 0) {
        r.startError = std::strerror(errno);
        if (outFd >= 0) close(outFd);
        if (errFd >= 0) close(errFd);
        return r;
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = 0;
    // This is posix_spawn, not posix_spawnp, so program must already be a path such as locate
    // returns. rc is an error number, not errno.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.startError = std::strerror(rc);
    } else {
        r.started = true;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A program killed by signal 9 reports 137. One that exits reports its own code, 0 to 255.
        r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = slurp(outFd);
        r.err = slurp(errFd);
    }
    close(outFd);
    close(errFd);
    return r;
}

}  // namespace blastall
