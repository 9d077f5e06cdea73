#pragma once

// A RunView whose WaitForEvents puts the controlling thread to sleep until a job ends (or the
// time given passes), for programs without a window event loop: the command line and tests.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "pipeline/RunView.h"

namespace pembrask {

class SleepingRunView : public RunView {
public:
    explicit SleepingRunView(std::chrono::milliseconds longestSleep = std::chrono::milliseconds(250))
        : longestSleep_(longestSleep) {}

    void WaitForEvents() override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, longestSleep_, [this] { return wakeups_ > 0; });
            wakeups_ = 0;
        }
        Idle();
    }

    void Wake() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++wakeups_;
        }
        wake_.notify_one();
    }

protected:
    // Runs after every wait, on the controlling thread: where a program looks at what
    // happened meanwhile (a Ctrl-C, say).
    virtual void Idle() {}

private:
    std::chrono::milliseconds longestSleep_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int wakeups_ = 0;
};

}  // namespace pembrask
