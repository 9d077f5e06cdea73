// How a run that searches ahead cuts the waiting probes into searches: a full search sized
// from what a search costs on the database, full searches while enough wait, then shares that
// let the last searches end together, without a trail of tiny searches that each pay a blastn
// start and a database scan.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "pipeline/run/SearchSizing.h"

using namespace pembrask;

namespace {

// The searches of a table's last probes once every slot has a search: each end starts one.
std::vector<int32_t> Trail(int32_t probes, int32_t most, int32_t slots) {
    std::vector<int32_t> sizes;
    while (probes > 0) {
        const int32_t size = SearchSizing::Share(probes, most, slots, true);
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

TEST(SearchSizeTest, ASearchBesideOthersSharesWhatTheyHaveLeftTooSoThatNoneEndsAlone) {
    // The end of the design table on the gene database (full searches of 2,842): one slot
    // frees with 1,559 probes waiting while two searches still have some 670 to go. Counting
    // only the waiting probes took 568 and left 991 for a search that ran alone on one core
    // after all the others had ended.
    EXPECT_EQ(SearchSizing::Share(1559, 2842, 3, true, 0), 568);
    EXPECT_EQ(SearchSizing::Share(1559, 2842, 3, true, 670), 743);
    // Others with much left: the waiting probes go together, in one search that ends with them.
    EXPECT_EQ(SearchSizing::Share(1000, 2842, 3, true, 5000), 1000);
    // Never more than a full search, whatever the others have left.
    EXPECT_EQ(SearchSizing::Share(9000, 2842, 3, true, 20000), 2842);
    // What searches alive have left does not count when none is alive.
    EXPECT_EQ(SearchSizing::Share(1559, 2842, 3, false, 670), 520);
}

TEST(SearchSizeTest, IdleSlotsShareASmallTableEvenly) {
    // Nothing runs yet: every free slot gets its share, however small, so that the searches
    // run side by side.
    EXPECT_EQ(SearchSizing::Share(12, 500, 3, false), 4);
    EXPECT_EQ(SearchSizing::Share(2, 500, 3, false), 1);
    EXPECT_EQ(SearchSizing::Share(10966, 500, 3, false), 500);
    EXPECT_EQ(SearchSizing::Share(1000, 500, 3, false), 334);
}

TEST(SearchSizeTest, AFullSearchGrowsWithItsFixedCostAndStaysUnderTheCap) {
    const int64_t genes = 2'350'000, large = 101'000'000, genome = 3'000'000'000;
    const SearchSizing onGenes(0, 3, SearchCost::OfDatabase(genes, false));
    const SearchSizing onLarge(0, 3, SearchCost::OfDatabase(large, false));
    const SearchSizing onGenome(0, 3, SearchCost::OfDatabase(genome, false));
    for (const int64_t letters : {int64_t{0}, genes, large, genome}) {
        SCOPED_TRACE(std::to_string(letters) + " letters");
        const SearchCost cost = SearchCost::OfDatabase(letters, false);
        const int32_t full = SearchSizing(0, 3, cost).Full();
        // One blastn call's worth at most; below that, its fixed cost a tenth of the search
        // at most, and at least the time it aims at.
        EXPECT_LE(full, cost.perCall);
        if (full < cost.perCall) {
            EXPECT_LE(cost.fixed, SearchSizing::kFixedShare * full * cost.perProbe * 1.001);
            EXPECT_GE(full * cost.perProbe, SearchSizing::kSearchSeconds * 0.999);
        }
        // The user's number caps it; 1 is the search of one probe.
        EXPECT_EQ(SearchSizing(500, 3, cost).Full(), std::min(500, full));
        EXPECT_EQ(SearchSizing(1, 3, cost).Full(), 1);
        // Jobs on a cluster start slower: never smaller searches there.
        EXPECT_GE(SearchSizing(0, 3, SearchCost::OfDatabase(letters, true)).Full(), full);
    }
    // Fewer probes make a search of a bigger database as long, but not so few that the scan
    // of billions of letters outweighs them.
    EXPECT_GT(onGenes.Full(), onLarge.Full());
    EXPECT_GT(onGenome.Full() * SearchCost::OfDatabase(genome, false).perProbe,
              onGenes.Full() * SearchCost::OfDatabase(genes, false).perProbe);
}

TEST(SearchSizeTest, TheFirstRoundStepsUpSoThatItsSearchesEndOneAfterAnother) {
    SearchCost cost;
    cost.fixed = 0.5;
    cost.perProbe = 1.6e-3;
    cost.perCall = 4000;
    const SearchSizing sizing(3000, 3, cost);
    ASSERT_EQ(sizing.Full(), 3000);
    struct Case {
        int32_t waiting, freeSlots;
        bool othersRunning;
        std::vector<int32_t> sizes;
    };
    const Case cases[] = {
        // A run's start with more than one round to search: a ninth, a third, then whole ones.
        {12000, 3, false, {333, 1000, 3000}},
        {30000, 5, false, {333, 1000, 3000, 3000, 3000}},
        {12000, 2, false, {1000, 3000}},
        // All of it fits in one round: even shares, which end together.
        {9000, 3, false, {3000, 3000, 3000}},
        {112, 3, false, {38, 38, 36}},
        {2, 3, false, {1, 1}},
        // Slots freed while others run: one size for the round, as Share gives it.
        {12000, 1, true, {3000}},
        {1466, 2, true, {600, 866}},
        {0, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.waiting) + " waiting, " + std::to_string(c.freeSlots) +
                     " free");
        const std::vector<int32_t> sizes = sizing.Round(c.waiting, c.freeSlots, c.othersRunning);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_LE(std::accumulate(sizes.begin(), sizes.end(), 0), c.waiting);
    }
}
