#include "app/SignalClose.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "app/MainWindow.h"

namespace {

int pipeEnds[2] = {-1, -1};

void OnSignal(int signal) {
    const char byte = static_cast<char>(signal);
    // Nothing else may be done in a signal handler; a full pipe has news enough already.
    const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    (void)written;
    // Should the window not come to close, the next one ends the program.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
}

}  // namespace

void CloseOnSignals(MainWindow& window) {
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        while (::read(pipeEnds[0], &byte, 1) == 1) {
        }
        window.CloseBySignal();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
