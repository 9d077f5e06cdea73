// How a run that searches ahead cuts the waiting probes into searches: full searches while
// enough wait, then shares that let the last searches end together, without a trail of tiny
// searches that each pay a blastn start and a database scan.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "pipeline/run/ProbeRun.h"

using namespace pembrask;

namespace {

// The searches of a table's last probes once every slot has a search: each end starts one.
std::vector<int32_t> Trail(int32_t probes, int32_t most, int32_t slots) {
    std::vector<int32_t> sizes;
    while (probes > 0) {
        const int32_t size = ProbeRun::SearchSize(probes, most, slots, true);
        sizes.push_back(size);
        probes -= size;
    }
    return sizes;
}

}  // namespace

TEST(SearchSizeTest, FullSearchesThenAFewSharesOfTheRest) {
    struct Case {
        int32_t probes, most, slots;
        std::vector<int32_t> sizes;
    };
    const Case cases[] = {
        // The end of a table of 10,966 at 500: shares of the last 1,466, none under 100.
        {1466, 500, 3, {489, 326, 217, 145, 100, 189}},
        {2000, 500, 3, {500, 500, 334, 222, 148, 100, 196}},
        // Fewer than fill one search each: shared out, the small rest kept together.
        {150, 500, 3, {150}},
        {450, 500, 3, {150, 100, 100, 100}},
        {7, 500, 3, {7}},
        // One slot: every search full, but none of a handful left at the end.
        {1200, 500, 1, {500, 500, 200}},
        {1030, 500, 1, {500, 430, 100}},
        // One probe per search.
        {4, 1, 3, {1, 1, 1, 1}},
        {5, 2, 3, {2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.probes) + " probes, " + std::to_string(c.most) +
                     " per search, " + std::to_string(c.slots) + " slots");
        const std::vector<int32_t> sizes = Trail(c.probes, c.most, c.slots);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), 0), c.probes);
    }
}

TEST(SearchSizeTest, NoSearchBelowAFifthOfAFullOneWhileOthersRun) {
    for (const int32_t most : {10, 100, 500, 2000}) {
        for (const int32_t slots : {1, 2, 3, 8}) {
            for (int32_t probes = 1; probes <= 3 * most; probes += 7) {
                for (const int32_t size : Trail(probes, most, slots)) {
                    EXPECT_LE(size, most);
                    if (probes >= most / 5) {
                        EXPECT_GE(size, most / 5) << probes << " probes, " << most
                                                  << " per search, " << slots << " slots";
                    }
                }
            }
        }
    }
}

TEST(SearchSizeTest, IdleSlotsShareASmallTableEvenly) {
    // Nothing runs yet: every free slot gets its share, however small, so that the searches
    // run side by side.
    EXPECT_EQ(ProbeRun::SearchSize(12, 500, 3, false), 4);
    EXPECT_EQ(ProbeRun::SearchSize(2, 500, 3, false), 1);
    EXPECT_EQ(ProbeRun::SearchSize(10966, 500, 3, false), 500);
    EXPECT_EQ(ProbeRun::SearchSize(1000, 500, 3, false), 334);
}
