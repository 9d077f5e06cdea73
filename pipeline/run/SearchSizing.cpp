#include "pipeline/run/SearchSizing.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "blastdb/BlastnMemory.h"
#include "blastdb/DatabaseVolume.h"

namespace pembrask {

namespace {

// Measured on a 2-core machine, one core's seconds (bench/fastpath/README.md):
// - a search of 500 probes costs some 0.65 s more than the same probes in a search of twice
//   as many: blastall's start, two blastn starts (the concatenated search and the queries
//   searched alone) and each one's set-up; one query alone takes blastn 0.13 to 0.16 s;
// - a probe costs 1.5 ms against 2.3 million letters and 2.7 to 3.2 ms against 101 million,
//   and the layer and the run add some 0.3 ms of their own;
// - a call of a thousand queries costs some 0.4 s more than its queries against 101 million
//   letters and 4 s against 505 million: the scan of the database with their lookup table
//   (bench/fastpath/cost-curve, the floor at 1,000 and 10,000 probes).
constexpr double kFixedSeconds = 0.5;
constexpr double kFixedSecondsPerLetter = 6e-9;
constexpr double kProbeSeconds = 1.6e-3;
constexpr double kProbeSecondsPerLetter = 1.5e-11;
// A job on a cluster waits for the scheduler and starts blastall on a node.
constexpr double kClusterStartSeconds = 1.0;

}  // namespace

SearchCost SearchCost::OfDatabase(int64_t letters, bool onCluster) {
    const double l = letters > 0 ? static_cast<double>(letters) : 0.0;
    SearchCost cost;
    cost.fixed = kFixedSeconds + kFixedSecondsPerLetter * l + (onCluster ? kClusterStartSeconds : 0);
    cost.perProbe = kProbeSeconds + kProbeSecondsPerLetter * l;
    cost.perCall = blastdb::ConcatenatedQueriesPerCall(letters);
    return cost;
}

int64_t SearchCost::DatabaseLetters(const std::string& database) {
    try {
        int64_t letters = 0;
        for (const blastdb::DatabaseVolume& volume : blastdb::DatabaseVolume::Open(database)) {
            letters += static_cast<int64_t>(volume.letters);
        }
        return letters;
    } catch (const std::exception&) {
        // The run's own checks say what is wrong with the database; sizes need no more.
        return 0;
    }
}

SearchSizing::SearchSizing(int32_t cap, int32_t slots, SearchCost cost)
    : slots_(std::max<int32_t>(1, slots)) {
    const double perProbe = std::max(cost.perProbe, 1e-6);
    const double byTime = kSearchSeconds / perProbe;
    const double byFixedCost = cost.fixed / (kFixedShare * perProbe);
    double full = std::max(byTime, byFixedCost);
    if (cost.perCall > 0) full = std::min(full, static_cast<double>(cost.perCall));
    if (cap > 0) full = std::min(full, static_cast<double>(cap));
    full_ = static_cast<int32_t>(std::clamp(std::ceil(full), 1.0, 1e9));
}

std::vector<int32_t> SearchSizing::Round(int32_t waiting, int32_t freeSlots, bool othersRunning,
                                         int32_t othersLeft) const {
    std::vector<int32_t> sizes;
    if (waiting <= 0 || freeSlots <= 0) return sizes;
    const int32_t share = Share(waiting, full_, slots_, othersRunning, othersLeft);
    // The first round of a run with more to come: every search of the round would end at
    // once, and nothing would be recorded until then. The first searches are smaller (a
    // ninth and a third of a whole one when three or more start), so that the first probes
    // are recorded within seconds and the others follow one by one.
    const bool steps =
        !othersRunning && freeSlots > 1 && waiting > static_cast<int64_t>(share) * freeSlots;
    const int32_t stepped = std::min<int32_t>(freeSlots, 3) - 1;  // searches below a whole one
    for (int32_t k = 0; k < freeSlots && waiting > 0; ++k) {
        // Beside running searches, each search of the round as if the one before had been
        // started alone, so that none leaves a small rest behind.
        int32_t size =
            othersRunning && k > 0 ? Share(waiting, full_, slots_, true, othersLeft) : share;
        if (steps) {
            for (int32_t step = k; step < stepped; ++step) size /= 3;
        }
        size = std::clamp<int32_t>(size, 1, waiting);
        sizes.push_back(size);
        waiting -= size;
    }
    return sizes;
}

int32_t SearchSizing::Share(int32_t waiting, int32_t most, int32_t slots, bool othersRunning,
                            int32_t othersLeft) {
    most = std::max<int32_t>(1, most);
    slots = std::max<int32_t>(1, slots);
    // Searches of up to `most` probes; when fewer wait than would fill every slot, a share of
    // them, so that the last searches end about together. The probes the searches alive have
    // still to search count in: a search started beside them should end with them, not leave
    // a rest to be searched alone after they have ended.
    const int64_t toShare =
        static_cast<int64_t>(waiting) + (othersRunning ? std::max<int32_t>(0, othersLeft) : 0);
    int32_t share = static_cast<int32_t>(
        std::clamp<int64_t>((toShare + slots - 1) / slots, 1, most));
    if (!othersRunning) return share;
    // While other searches run, slots free one at a time: a third, then a third of the rest
    // and so on would end a table in a trail of ever smaller searches, each paying a blastn
    // start and a database scan of its own. Then no search takes less than a fifth of a full
    // one, nor leaves less than that behind.
    const int32_t least = std::max<int32_t>(1, most / 5);
    share = std::max(share, least);
    if (waiting - share < least) share = waiting <= most ? waiting : waiting - least;
    return std::max<int32_t>(1, std::min(share, waiting));
}

}  // namespace pembrask
