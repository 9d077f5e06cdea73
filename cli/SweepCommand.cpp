// pembrask-cli rejudge --sweep: one integer setting tried at a range of values, judged in memory
// from the reports a run kept.

#include <iomanip>
#include <ostream>
#include <thread>

#include "base/Errors.h"
#include "cli/Cli.h"
#include "cli/RunCommand.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/run/SettingSweep.h"

namespace pembrask::cli {

// Parses the sweep text first, so a bad --sweep ends with the usage status before any reports are
// read. It then loads the kept reports, lists on err each probe without one, runs the sweep and
// prints one table row per value. Any Error from loading or sweeping gives kExitFailure with its
// message.
int RunSweep(const RunSettings& settings, const std::string& reports, const std::string& sweep,
             std::ostream& out, std::ostream& err) {
    SweepRange range;
    if (const std::string problem = ParseSweep(sweep, range); !problem.empty()) {
        PrintError(err, "rejudge: --sweep: " + problem);
        return kExitUsage;
    }
    RunObserver quiet;
    std::vector<SweepPoint> points;
    size_t withoutReport = 0;
    try {
        const KeptReports kept(reports);
        const SettingSweep sweeper(settings, kept, quiet);
        for (const auto& [record, why] : sweeper.WithoutReport()) {
            err << "pembrask-cli: line " << record->line << ", probe " << record->id
                << " of gene " << record->gene << ": " << why << '\n';
        }
        // Kept outside the try so that the table's extra column and the exit status after the
        // table can use it.
        withoutReport = sweeper.WithoutReport().size();
        // hardware_concurrency returns 0 when it cannot tell; the max makes that one thread.
        const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        points = sweeper.Run(range, threads);
    } catch (const Error& e) {
        PrintError(err, DisplayMessage(e.what()));
        return kExitFailure;
    }

    const std::string key = SettingKey(*range.setting);
    // A pointer to a member of RunSettings, read on the settings as given, so that the row for the
    // user's own value can be marked.
    const int32_t current = settings.*range.setting->integer;
    out << key << ", the other settings as given"
        << (settings.FindAllProbes ? "" : " (\"Get All Probes\" off)") << ":\n";
    out << std::setw(12) << "value" << std::setw(15) << "probes passed" << std::setw(14)
        << "genes passed" << std::setw(14) << "genes failed";
    // The unchecked column shows only when some probe had no kept report.
    if (withoutReport > 0) out << std::setw(16) << "genes unchecked";
    out << '\n';
    for (const SweepPoint& point : points) {
        out << std::setw(12) << point.value << std::setw(15) << point.probesPassed
            << std::setw(14) << point.genesPassed << std::setw(14) << point.genesFailed;
        if (withoutReport > 0) out << std::setw(16) << point.genesUnchecked;
        // No row is marked when the range does not hold the given value.
        if (point.value == current) out << "   (the value given)";
        out << '\n';
    }
    // The table is printed in full before this, so a partial result still reaches out, and the
    // status then says it is incomplete.
    if (withoutReport > 0) {
        PrintError(err, std::to_string(withoutReport) + " probes have no kept report in \"" +
                            FullPath(reports) +
                            "\": their genes are counted unchecked from them on");
        return kExitIncomplete;
    }
    return kExitOk;
}

}  // namespace pembrask::cli
