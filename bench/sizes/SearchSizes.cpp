// Prints how a run with "Probes per Search" Automatic sizes its searches: for databases of
// several sizes, what a search costs, the size of a full search, and the searches a table
// gets when every probe may be searched at once, with when each ends and how long cores stood
// idle. The ends come from the same cost model, "Concurrent Searches" sharing the machine's
// cores evenly; the measured runs are in bench/fastpath/README.md. A run tells its searches
// what the searches alive have still to search; --no-left leaves that out, as runs did before.
//
// usage: search_sizes [--slots N] [--cores N] [--no-left] [--probes N ...] [--letters N ...]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pipeline/run/SearchSizing.h"

using pembrask::SearchCost;
using pembrask::SearchSizing;

namespace {

// Whether the searches are told what the searches alive have left (--no-left: not).
bool estimateLeft = true;

struct Search {
    int32_t size;
    double work;  // seconds of one core still to do
};

// Fills the slots as a run does (a round whenever a search ends) and returns the searches'
// sizes in the order they start, with the time each ends.
void Simulate(const SearchSizing& sizing, const SearchCost& cost, int32_t probes, int32_t slots,
              int32_t cores) {
    std::vector<Search> running;
    std::vector<std::pair<int32_t, double>> ended;  // size, end
    std::vector<int32_t> started;
    double now = 0, idle = 0;
    int32_t waiting = probes;
    while (waiting > 0 || !running.empty()) {
        if (waiting > 0 && static_cast<int32_t>(running.size()) < slots) {
            // What the searches alive have still to do, in probes, as a run estimates it.
            double left = 0;
            for (const Search& s : running) left += s.work / cost.perProbe;
            for (const int32_t size :
                 sizing.Round(waiting, slots - static_cast<int32_t>(running.size()),
                              !running.empty(), estimateLeft ? static_cast<int32_t>(left) : 0)) {
                running.push_back({size, cost.fixed + size * cost.perProbe});
                started.push_back(size);
                waiting -= size;
            }
        }
        // Every search runs at the same speed: a core each, or the cores shared.
        const double speed =
            std::min(1.0, static_cast<double>(cores) / static_cast<double>(running.size()));
        const auto next = std::min_element(running.begin(), running.end(),
                                           [](const Search& a, const Search& b) {
                                               return a.work < b.work;
                                           });
        const double step = next->work / speed;
        now += step;
        const double busy = static_cast<double>(running.size());
        idle += step * std::max(0.0, static_cast<double>(cores) - busy);
        for (Search& s : running) s.work -= step * speed;
        ended.emplace_back(next->size, now);
        running.erase(next);
    }
    // Sizes in the order they start, a run of equal ones as "500 x 196".
    std::printf("    %zu searches:", started.size());
    for (size_t i = 0; i < started.size();) {
        size_t j = i;
        while (j < started.size() && started[j] == started[i]) ++j;
        if (j - i > 2) {
            std::printf(" %d x %zu", started[i], j - i);
        } else {
            for (size_t k = i; k < j; ++k) std::printf(" %d", started[k]);
        }
        i = j;
    }
    double longestGap = 0, last = 0;
    std::string ends;
    for (const auto& [size, end] : ended) {
        ends += " " + std::to_string(static_cast<int>(end * 10 + 0.5) / 10) + "." +
                std::to_string(static_cast<int>(end * 10 + 0.5) % 10);
        longestGap = std::max(longestGap, end - last);
        last = end;
    }
    if (ended.size() <= 20) std::printf("\n    ends (s):%s", ends.c_str());
    std::printf("\n    all done %.1f s; longest wait for a search to end %.1f s; "
                "cores idle %.1f s\n",
                last, longestGap, idle);
}

std::vector<long long> Numbers(int argc, char** argv, int& i) {
    std::vector<long long> out;
    while (i + 1 < argc && argv[i + 1][0] != '-') out.push_back(std::atoll(argv[++i]));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t slots = 3, cores = 2;
    std::vector<long long> probes = {112, 1000, 12000, 100000};
    std::vector<long long> letters = {2'350'000, 2'814'816, 101'041'549, 505'000'000,
                                      3'000'000'000LL};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--slots") && i + 1 < argc) {
            slots = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--cores") && i + 1 < argc) {
            cores = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--no-left")) {
            estimateLeft = false;
        } else if (!std::strcmp(argv[i], "--probes")) {
            probes = Numbers(argc, argv, i);
        } else if (!std::strcmp(argv[i], "--letters")) {
            letters = Numbers(argc, argv, i);
        } else {
            std::fprintf(stderr,
                         "usage: search_sizes [--slots N] [--cores N] [--no-left] [--probes N ...] "
                         "[--letters N ...]\n");
            return 2;
        }
    }
    std::printf("Concurrent Searches %d on %d cores\n\n", slots, cores);
    std::printf("| database letters | fixed cost of a search | per probe | one blastn call "
                "takes | full search |\n|---|---|---|---|---|\n");
    for (const long long l : letters) {
        const SearchCost cost = SearchCost::OfDatabase(l, false);
        const SearchSizing sizing(0, slots, cost);
        std::printf("| %lld | %.2f s | %.2f ms | %d | %d (%.1f s) |\n", l, cost.fixed,
                    cost.perProbe * 1e3, cost.perCall, sizing.Full(),
                    cost.fixed + sizing.Full() * cost.perProbe);
    }
    for (const long long l : letters) {
        const SearchCost cost = SearchCost::OfDatabase(l, false);
        const SearchSizing sizing(0, slots, cost);
        for (const long long n : probes) {
            std::printf("\n%lld letters, %lld probes\n", l, n);
            Simulate(sizing, cost, static_cast<int32_t>(n), slots, cores);
        }
    }
    return 0;
}
