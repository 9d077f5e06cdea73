#pragma once

// How a run cuts the probes that may be searched now into searches. Every search pays a fixed
// cost (blastall's and blastn's starts, blastn's set-up, a scan of the database) besides its
// probes' own, so searches should be few; but a search's probes are recorded only when it
// ends, so a search must not run so long that the progress stands still, and the last ones
// should end together rather than in a trail of small searches.

#include <cstdint>
#include <string>
#include <vector>

namespace pembrask {

// What one search costs, in seconds of one core.
struct SearchCost {
    double fixed = 0;     // whatever its number of probes
    double perProbe = 0;  // for each of its probes
    // The most probes blastn searches in one call within its memory; a bigger search pays
    // another call.
    int32_t perCall = 0;

    // Modelled on BLAST+ 2.12 with 50-mers against databases of 2.3 to 505 million letters
    // (bench/fastpath/README.md, "Search sizes"): both parts grow with the database's
    // letters; a search on a cluster also waits for its job to start.
    static SearchCost OfDatabase(int64_t letters, bool onCluster);
    // The letters of the database as blastn -db takes it; 0 when it cannot be read here.
    static int64_t DatabaseLetters(const std::string& database);
};

class SearchSizing {
public:
    // A search takes about this much of one core, unless its fixed cost asks for more.
    static constexpr double kSearchSeconds = 4.0;
    // The most of a search that its fixed cost may take.
    static constexpr double kFixedShare = 0.1;

    // `cap`: the most probes one search may carry (the user's "Probes per Search"), 0 for
    // none; `slots`: searches alive at once.
    SearchSizing(int32_t cap, int32_t slots, SearchCost cost);

    // A full search: about kSearchSeconds of work, no fewer probes than keep the fixed cost
    // under kFixedShare, never more than one blastn call takes or than the cap.
    int32_t Full() const { return full_; }

    // The sizes of the searches that fill `freeSlots` when `waiting` probes may be searched
    // now; fewer when fewer probes wait. `othersLeft`: about how many probes the searches
    // alive have still to search (0 when none run or nothing is known of them).
    std::vector<int32_t> Round(int32_t waiting, int32_t freeSlots, bool othersRunning,
                               int32_t othersLeft = 0) const;

    // The probes each search of a round takes when `waiting` wait, with up to `most` probes
    // per search, `slots` searches alive at once and `othersLeft` probes still to search in
    // those alive.
    static int32_t Share(int32_t waiting, int32_t most, int32_t slots, bool othersRunning,
                         int32_t othersLeft = 0);

private:
    int32_t slots_;
    int32_t full_;
};

}  // namespace pembrask
