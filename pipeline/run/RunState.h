#pragma once

// What the controlling thread and the jobs of one run share: the flags the window shows and
// sets, the wait for a job's end, and what the jobs leave for the controller to pass on.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pembrask {

struct ProbeRecord;
class SearchJob;

// The priority of the blastall children started from now on.
enum class ChildPriority : uint8_t {
    SameNice,    // this program's own nice value; the window offers "Slower"
    NicePlus10,  // ten nice steps lower; the window offers "Faster"
};

inline int NiceIncrement(ChildPriority priority) {
    return priority == ChildPriority::NicePlus10 ? 10 : 0;
}

// What a job's search did that the controller tells the observer of.
struct JobEvent {
    enum Kind { Started, Stalled } kind;
    const SearchJob* job;
    std::string notice;  // Stalled: how, or "" when the search goes on again
};

struct RunState {
    std::atomic<bool> Running{false};
    // Jobs alive (searching or judging what their search brought back).
    std::atomic<int32_t> ActiveWorkers{0};
    // Jobs whose search is alive: the slots of "Concurrent Searches" taken. A job frees its
    // slot when its search ends, so that the next search starts while it judges.
    std::atomic<int32_t> Searching{0};
    std::atomic<pembrask::ChildPriority> ChildPriority{pembrask::ChildPriority::SameNice};
    // Raised by a stop that ends the searches alive at once.
    std::atomic<bool> CancelSearches{false};

    // The controller sleeps on this until a job ends or posts, or the run is stopped.
    std::mutex waitLock;
    std::condition_variable wake;
    std::vector<JobEvent> events;  // under waitLock

    // A job's end hook: whatever happened in its body, the controller learns that it ended.
    void JobEnded() {
        {
            std::lock_guard<std::mutex> guard(waitLock);
            --ActiveWorkers;
        }
        wake.notify_all();
    }
    // A job's search has ended (or never began): its slot is free.
    void SearchEnded() {
        {
            std::lock_guard<std::mutex> guard(waitLock);
            --Searching;
        }
        wake.notify_all();
    }
    void Post(JobEvent event) {
        {
            std::lock_guard<std::mutex> guard(waitLock);
            events.push_back(std::move(event));
        }
        wake.notify_all();
    }
    void StopRunning() {
        {
            std::lock_guard<std::mutex> guard(waitLock);
            Running = false;
        }
        wake.notify_all();
    }

    // "GENE SEQUENCE" of every probe whose search is alive, for a signal's last words.
    std::mutex noteLock;
    std::map<const ProbeRecord*, std::string> inFlight;
};

}  // namespace pembrask
