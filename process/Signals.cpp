/*
 * Takes SIGINT, SIGTERM and SIGHUP on a thread of its own through sigwait: the constructor blocks
 * them and SIGUSR2 in the calling thread, saving the old mask, and the destructor wakes the thread
 * with SIGUSR2, joins it and restores that mask.
 */
#include "process/Signals.h"

#include <pthread.h>

namespace pembrask {

namespace {

// Ends the watcher's wait; never sent from outside.
constexpr int kQuit = SIGUSR2;

sigset_t Watched() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, kQuit}) sigaddset(&set, signal);
    return set;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> onSignal) {
    const sigset_t set = Watched();
    // Blocked before the thread starts, so it inherits the mask that sigwait needs.
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
    thread_ = std::thread([set, onSignal = std::move(onSignal)] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0 || signal == kQuit) return;
            onSignal(signal);
        }
    });
}

SignalWatcher::~SignalWatcher() {
    // Aimed at the watcher thread alone; its sigwait returns kQuit, so join does not wait for
    // ever.
    pthread_kill(thread_.native_handle(), kQuit);
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

const char* SignalWatcher::Name(int signal) {
    switch (signal) {
        case SIGINT:
            return "Ctrl-C";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

void IgnoreWriteSignals() {
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace pembrask
