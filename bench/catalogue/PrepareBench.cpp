// Prepares a probe table without a window, as a run would, and prints how long it took. Run
// it in a workspace where the default blastall and database resolve (bench/catalogue/run.sh
// makes one).
// Usage: bench_prepare TABLE [REPEATS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pipeline/Errors.h"
#include "pipeline/HashInit.h"
#include "pipeline/MemoryTree.h"
#include "pipeline/ProbeTable.h"
#include "pipeline/RunObserver.h"
#include "settings/TypesProj.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TABLE [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    pembrask::RunSettings settings = pembrask::DefaultSettings();
    settings.InputFilename = argv[1];
    settings.OutputFilename = "/dev/null";
    settings.FailedFilename = "/dev/null";

    pembrask::GeneTable table;
    pembrask::MemoryTree tree;
    pembrask::RunObserver view;
    pembrask::PreparedRun run;
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        try {
            pembrask::PrepareRun(settings, table, tree, view, run);
        } catch (const pembrask::Error& e) {
            std::fprintf(stderr, "%s\n", pembrask::DisplayMessage(e.what()).c_str());
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
        std::printf("prepare %d: %.3f s, %d genes queued, %zu tree nodes\n", i + 1, seconds,
                    table.QueueCount(), tree.NodeCount());
    }
    std::printf("best: %.3f s\n", best);
    return 0;
}
