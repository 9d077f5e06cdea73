// Prepares a probe table without a window, as a run would, and prints how long it took. Run
// it in a workspace where the default blastall and database resolve (bench/table/run.sh
// makes one).
// Usage: bench_prepare TABLE [REPEATS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Errors.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"
#include "settings/RunSettings.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TABLE [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    pembrask::RunSettings settings = pembrask::DefaultSettings();
    // The outputs are the defaults' (Outputs/ of the workspace run.sh makes): a device is no
    // output, and preparation writes none anyway.
    settings.InputFilename = argv[1];

    pembrask::GeneTable table;
    pembrask::RunObserver view;
    pembrask::PreparedRun run;
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const pembrask::PreparationProblems problems =
            pembrask::PrepareTable(settings, view, run, table);
        if (!problems.Empty()) {
            std::fprintf(stderr, "%s\n", pembrask::DisplayMessage(problems.First()).c_str());
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
        std::printf("prepare %d: %.3f s, %d genes queued, %d probes\n", i + 1, seconds,
                    table.QueueCount(), run.Table.probes);
    }
    std::printf("best: %.3f s\n", best);
    return 0;
}
