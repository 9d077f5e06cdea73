/*
 * Judges kept reports again under each value of a range of one integer setting. ParseSweep turns
 * "KEY=FROM..TO[:STEP]" into a SweepRange. The constructor prepares the table once and reads every
 * probe's kept report once, so Run only judges: it spreads the values over threads, each judging
 * every gene under its own copy of the settings and tallying the gene through TallyGene.
 * NeededWithoutReport tells which probes lacking a kept report a given setting's tally asked for.
 */
#include "pipeline/run/SettingSweep.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/Errors.h"
#include "base/Int32.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/run/DatabaseGenes.h"
#include "pipeline/run/KeptReports.h"
#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

// Returns "" on success, otherwise the message to show. With "Specificity/3' End Matches=40..80:5"
// the key is everything before the last '=', the step is 5, and from and to are 40 and 80.
std::string ParseSweep(const std::string& text, SweepRange& range) {
    const std::string form = "give --sweep 'KEY=FROM..TO[:STEP]', such as "
                             "\"Specificity/3' End Matches=40..80:5\"";
    const size_t equals = text.rfind('=');
    if (equals == std::string::npos) return form;
    const std::string key = text.substr(0, equals);
    range.setting = FindSetting(key);
    if (!range.setting) return "'" + key + "' is not a setting (see pembrask-cli --help)";
    if (range.setting->kind != SettingKind::Integer) {
        return "'" + key + "' is not an integer setting";
    }
    std::string values = text.substr(equals + 1);
    const size_t colon = values.find(':');
    // Without ":STEP" the step is 1.
    range.step = 1;
    if (colon != std::string::npos) {
        if (!ParseInt32(values.substr(colon + 1), range.step) || range.step <= 0) {
            return "the step '" + values.substr(colon + 1) + "' is not a positive integer";
        }
        values.resize(colon);
    }
    const size_t dots = values.find("..");
    // FROM greater than TO is rejected; FROM equal to TO gives a single point.
    if (dots == std::string::npos || !ParseInt32(values.substr(0, dots), range.from) ||
        !ParseInt32(values.substr(dots + 2), range.to) || range.from > range.to) {
        return form;
    }
    // Only the two ends of the range are checked against the setting's allowed values.
    for (int32_t value : {range.from, range.to}) {
        if (!IsAllowed(*range.setting, value)) {
            return NotAllowedMessage(*range.setting, std::to_string(value), key);
        }
    }
    return "";
}

SettingSweep::SettingSweep(const RunSettings& settings, const KeptReports& reports,
                           RunObserver& observer)
    : settings_(settings) {
    std::string unreadable;  // then no gene is named, as in a run
    databaseGenes_ = GeneIndexOfDatabase(settings_, unreadable);
    const PreparationProblems problems = PrepareTable(settings_, observer, prepared_, table_);
    // Any preparation problem throws the first one as an Error before a report is read.
    if (!problems.Empty()) throw Error(problems.First());
    for (const Gene& gene : table_.Genes()) {
        std::vector<Probe> probes;
        for (const ProbeRecord* record : gene.probes) {
            Probe entry{record, false, {}};
            std::string problem;
            // A probe without a readable report stays in its gene with hasReport false, and its
            // reason is kept for NeededWithoutReport.
            entry.hasReport = reports.Read(*record, entry.report, problem);
            if (!entry.hasReport) withoutReport_.emplace_back(record, problem);
            probes.push_back(std::move(entry));
        }
        genes_.push_back(std::move(probes));
    }
    // Sorted by table line, so NeededWithoutReport lists its probes in table order.
    std::sort(withoutReport_.begin(), withoutReport_.end(),
              [](const auto& a, const auto& b) { return a.first->line < b.first->line; });
}

SweepPoint SettingSweep::Judge(const RunSettings& settings) const {
    SweepPoint point;
    for (const std::vector<Probe>& probes : genes_) {
        // The callback answers for one probe index: nullopt when the probe has no report,
        // otherwise whether it passed; the judge gets the gene and length but an empty sequence.
        TallyGene(
            probes.size(),
            [&](size_t i) -> std::optional<bool> {
                const Probe& probe = probes[i];
                if (!probe.hasReport) return std::nullopt;
                const ScanOutcome outcome = JudgeProbe(
                    probe.report,
                    {probe.record->gene, static_cast<int32_t>(probe.record->sequence.size()), {}},
                    settings, databaseGenes_);
                return outcome.result == ScanResult::Passed;
            },
            settings.FindAllProbes, point);
    }
    return point;
}

std::vector<std::pair<const ProbeRecord*, std::string>> SettingSweep::NeededWithoutReport(
    const RunSettings& settings) const {
    std::vector<const ProbeRecord*> needed;
    SweepPoint unused;
    for (const std::vector<Probe>& probes : genes_) {
        // Same tally as Judge, whose result is thrown away; a probe without a report is recorded
        // only when TallyGene asks about it, so the answer depends on the settings given.
        TallyGene(
            probes.size(),
            [&](size_t i) -> std::optional<bool> {
                const Probe& probe = probes[i];
                if (!probe.hasReport) {
                    needed.push_back(probe.record);
                    return std::nullopt;
                }
                return JudgeProbe(probe.report,
                                  {probe.record->gene,
                                   static_cast<int32_t>(probe.record->sequence.size()), {}},
                                  settings, databaseGenes_)
                           .result == ScanResult::Passed;
            },
            settings.FindAllProbes, unused);
    }
    std::vector<std::pair<const ProbeRecord*, std::string>> found;
    // Keeps withoutReport_'s table order and the reason each read failed.
    for (const auto& [record, why] : withoutReport_) {
        if (std::find(needed.begin(), needed.end(), record) != needed.end()) {
            found.emplace_back(record, why);
        }
    }
    return found;
}

std::vector<SweepPoint> SettingSweep::Run(const SweepRange& range, int threads) const {
    std::vector<int32_t> values;
    // Counted in 64 bits, so adding the step after the last value cannot overflow near the int32
    // limit; 40..80:5 gives the nine values 40, 45, ..., 80.
    for (int64_t value = range.from; value <= range.to; value += range.step) {
        values.push_back(static_cast<int32_t>(value));
    }
    std::vector<SweepPoint> points(values.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // Each atomic increment hands an index to exactly one thread, so every points[i] has a
        // single writer and needs no lock.
        for (size_t i = next++; i < values.size(); i = next++) {
            // Each value gets its own copy of the settings, so threads share no settings; the
            // member the parsed setting names is set through its pointer.
            RunSettings settings = settings_;
            settings.*range.setting->integer = values[i];
            points[i] = Judge(settings);
            points[i].value = values[i];
        }
    };
    std::vector<std::thread> workers;
    // Starts threads - 1 workers and works on the calling thread too; zero or one thread runs
    // every value here.
    for (int t = 1; t < std::max(threads, 1); ++t) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    return points;
}

}  // namespace pembrask
