#pragma once

// The signals that end a program from outside, taken by a thread of their own, so that the
// reaction can be ordinary code (stop a run, cancel its jobs, remove what it made): Ctrl-C
// (SIGINT), SIGTERM (kill, a shutdown) and SIGHUP (a closed terminal, a logout). And the
// signals of failed writes, which a program that reports its errors takes as errors.

#include <signal.h>

#include <functional>
#include <thread>

namespace pembrask {

class SignalWatcher {
public:
    // Blocks those signals in the calling thread, and so in every thread it starts from now
    // on, and calls onSignal with each that comes, on the watcher's thread.
    explicit SignalWatcher(std::function<void(int)> onSignal);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // "SIGTERM", "SIGHUP", "Ctrl-C".
    static const char* Name(int signal);

private:
    sigset_t saved_;
    std::thread thread_;
};

// For the whole program: a write past the file size limit (ulimit -f, SIGXFSZ) or into a
// pipe nobody reads (SIGPIPE) fails with an error that names the file, instead of killing
// the program without a word and leaving half a file.
void IgnoreWriteSignals();

}  // namespace pembrask
