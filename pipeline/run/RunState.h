#pragma once

// What the controlling thread and the jobs of one run share: the flags and counters the
// window shows, the wait for a job's end, and what the jobs note for the controller.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pembrask {

struct ProbeRecord;

// The priority of the blastall children started from now on.
enum class ChildPriority : uint8_t {
    SameNice,    // this program's own nice value; the window offers "Slower"
    NicePlus10,  // ten nice steps lower; the window offers "Faster"
};

inline int NiceIncrement(ChildPriority priority) {
    return priority == ChildPriority::NicePlus10 ? 10 : 0;
}

// Why probes of a search ended without a report.
struct MissingReport {
    bool childStarted = false;
    std::string reason;
};

struct RunState {
    std::atomic<bool> Running{false};
    std::atomic<int32_t> ActiveWorkers{0};
    std::atomic<pembrask::ChildPriority> ChildPriority{pembrask::ChildPriority::SameNice};
    // Raised by a stop that ends the searches alive at once (a run that searches ahead).
    std::atomic<bool> CancelSearches{false};

    // The controller sleeps on this until a job ends or the run is stopped.
    std::mutex waitLock;
    std::condition_variable wake;

    // A job's end hook: whatever happened in its body, the controller learns that it ended.
    void JobEnded() {
        {
            std::lock_guard<std::mutex> guard(waitLock);
            --ActiveWorkers;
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

    // Written by the jobs, read by the controller between passes.
    std::mutex noteLock;
    int32_t probesWithoutReport = 0;  // in the current pass
    MissingReport lastMissingReport;
    std::string fatalError;  // an output file could not be written: the run stops
    std::map<const ProbeRecord*, std::string> inFlight;  // "GENE SEQUENCE" of every probe searched
    // Judging again from kept reports: the probes that have none, and why.
    std::vector<std::pair<const ProbeRecord*, std::string>> withoutKeptReport;

    void NoteMissingReport(int32_t probes, bool childStarted, const std::string& reason) {
        std::lock_guard<std::mutex> guard(noteLock);
        probesWithoutReport += probes;
        lastMissingReport = {childStarted, reason};
    }
    void NoteWithoutKeptReport(const ProbeRecord* probe, const std::string& why) {
        std::lock_guard<std::mutex> guard(noteLock);
        withoutKeptReport.emplace_back(probe, why);
    }
    void NoteFatalError(const std::string& message) {
        {
            std::lock_guard<std::mutex> guard(noteLock);
            if (fatalError.empty()) fatalError = message;
        }
        StopRunning();
    }
};

}  // namespace pembrask
