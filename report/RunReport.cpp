/*
 * Builds a run's report as one self-contained HTML page and writes it. ContentsOf gathers what the
 * page needs from a ProbeRun: pointers to its settings and records, gene counts, notices, tuning
 * curves, the working folder and a local time stamp. ReportHtml works out RunFigures once and
 * appends the header and sections in a fixed order. It then adds a JSON block with id report-data,
 * the embedded chart library and the page script. Canvases and the empty probe table are left with
 * ids on them. WriteReport checks the path, replaces the file, and on failure removes a regular
 * file left there by an earlier run. ReportBeside names the page after the run's journal.
 */
#include "report/RunReport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/run/RunJournal.h"
#include "report/Embedded.h"
#include "report/HtmlText.h"
#include "report/RunFigures.h"

namespace pembrask::report {

namespace {

// The names the JSON carries under "kind" for each status. The final return covers a value outside
// the enum.
const char* KindName(StatusKind kind) {
    switch (kind) {
        case StatusKind::Passed:
            return "Passed";
        case StatusKind::Sensitivity:
            return "Sensitivity";
        case StatusKind::Specificity:
            return "Specificity";
        case StatusKind::Failed:
            return "Failed";
        case StatusKind::NotTested:
            return "NotTested";
        case StatusKind::Skipped:
            return "Skipped";
    }
    return "Failed";
}

// Goes into the CSS class "ended-" plus this name on the run-end span.
const char* EndKindName(RunEndKind kind) {
    switch (kind) {
        case RunEndKind::Completed:
            return "Completed";
        case RunEndKind::Stopped:
            return "Stopped";
        case RunEndKind::Failed:
            break;
    }
    return "Failed";
}

std::string Number(int64_t value) {
    return std::to_string(value);
}

// For example, Plural(1, "gene was", "genes were") gives "1 gene was", and a count of 0 gives "0
// genes were".
std::string Plural(int64_t count, const char* one, const char* many) {
    return Number(count) + " " + (count == 1 ? one : many);
}

// genesLeft is zero for a completed run (see ContentsOf), so it only reaches a stopped run's text.
// A failed run shows its error's display message.
std::string EndText(const ReportContents& contents) {
    switch (contents.end.kind) {
        case RunEndKind::Completed:
            return "Finished: every gene was checked to its end";
        case RunEndKind::Stopped:
            return "Stopped: " + Plural(contents.genesLeft, "gene was", "genes were") +
                   " not checked to the end";
        case RunEndKind::Failed:
            break;
    }
    return "Failed: " + DisplayMessage(contents.end.error);
}

// A setting's value as the page shows it.
std::string SettingValue(const RunSettings& settings, const SettingInfo& info) {
    // Reads the setting through the member pointer that matches its kind; an empty text shows as
    // "(empty)".
    switch (info.kind) {
        case SettingKind::Text: {
            const std::string& text = settings.*info.text;
            return text.empty() ? "(empty)" : text;
        }
        case SettingKind::Switch:
            return settings.*info.flag ? "on" : "off";
        case SettingKind::Integer:
            break;
    }
    const int32_t value = settings.*info.integer;
    // Only the two strand settings get names, and only for 0 to 2. For example, 1 shows as "1
    // (Plus / Plus)", while 5 shows as the bare number.
    if (info.integer == &RunSettings::SpecStrand || info.integer == &RunSettings::SensitivityStrand) {
        static const char* const kStrands[] = {"All", "Plus / Plus", "Minus / Minus"};
        if (value >= 0 && value <= 2) return Number(value) + " (" + kStrands[value] + ")";
    }
    return Number(value);
}

// Escapes the name but not the value: every caller must pass value HTML it has already escaped.
void FactRow(std::string& html, const std::string& name, const std::string& valueHtml) {
    html += "<tr><th scope=\"row\">" + HtmlText(name) + "</th><td>" + valueHtml + "</td></tr>\n";
}

// A relative path also shows its full form in a note. For example, "probes.tsv" in folder
// "/data/run" adds "(/data/run/probes.tsv)", and lexically_normal folds any "../" in it. An
// absolute path, or an empty folder, shows the path alone.
std::string PathHtml(const std::string& path, const std::string& folder) {
    if (path.empty()) return "(none)";
    std::string shown = HtmlText(path);
    if (path[0] != '/' && !folder.empty()) {
        const std::string full = (std::filesystem::path(folder) / path).lexically_normal().string();
        shown += " <span class=\"note\">(" + HtmlText(full) + ")</span>";
    }
    return shown;
}

void RunSection(std::string& html, const ReportContents& contents, const RunFigures& figures) {
    const RunSettings& settings = *contents.settings;
    html += "<section id=\"run\"><h2>The run</h2>\n<table class=\"facts\">\n";
    FactRow(html, "How it ended",
            "<span id=\"run-end\" class=\"ended-" + std::string(EndKindName(contents.end.kind)) +
                "\">" + HtmlText(EndText(contents)) + "</span>");
    // The passed and failed gene counts come from the run itself, while the gene total in
    // parentheses is counted from the records, skipped lines excluded.
    FactRow(
        html, "Genes",
        "<span id=\"genes-passed\">" + Number(contents.passedGenes) +
            "</span> passed, <span id=\"genes-failed\">" + Number(contents.failedGenes) +
            "</span> failed" +
            (contents.genesLeft > 0 ? ", " + Number(contents.genesLeft) + " not checked to the end"
                                    : std::string()) +
            " (" + Plural(figures.genes, "gene", "genes") + " in the table)");
    FactRow(html, "Probes",
            "<span id=\"probes-passed\">" + Number(figures.probesPassed) +
                "</span> passed, <span id=\"probes-failed\">" + Number(figures.probesFailed) +
                "</span> failed, " + Number(figures.probesNotTested) + " not tested; " +
                Plural(figures.linesSkipped, "line", "lines") + " of the table skipped");
    FactRow(html, "Loops", Number(contents.loopsDone));
    // Counts judged probes only. The untold part appears only when nonzero, and the setting's
    // state says whether those probes failed for it.
    FactRow(html, "Own gene",
            Plural(figures.ownTargetOtherGene, "probe was", "probes were") +
                " judged on another gene as their own target" +
                (figures.ownTargetUntold > 0
                     ? "; for " + Number(figures.ownTargetUntold) + " that cannot be told"
                     : std::string()) +
                " (\"First Hit Must Be The Gene\" " +
                (settings.FirstHitMustBeGene ? "on: they failed" : "off: the rules alone decided") +
                ")");
    // The row is left out when no probe binds the opposite strand.
    if (figures.antisense > 0) {
        FactRow(html, "Opposite strand",
                "<span id=\"antisense\">" + Number(figures.antisense) + "</span> " +
                    HtmlText(std::string(figures.antisense == 1 ? "probe binds" : "probes bind") +
                             " the opposite strand of its gene (antisense?): the rules expect a "
                             "probe written as its gene reads"));
    }
    // One row per notice, in the run's order.
    for (const std::string& notice : contents.notices) {
        FactRow(html, "Note", "<span class=\"notice\">" + HtmlText(notice) + "</span>");
    }
    FactRow(html, "Probe table", PathHtml(settings.InputFilename, contents.folder));
    FactRow(html, "Database", PathHtml(settings.BlastDataLib, contents.folder));
    FactRow(html, "blastall", PathHtml(settings.BlastLocation, contents.folder));
    FactRow(html, "Accepted probes", PathHtml(settings.OutputFilename, contents.folder));
    FactRow(html, "Failed genes", PathHtml(settings.FailedFilename, contents.folder));
    FactRow(html, "Folder", contents.folder.empty() ? "" : HtmlText(contents.folder));
    if (!contents.settingsSource.empty()) {
        FactRow(html, "Settings from", HtmlText(contents.settingsSource));
    }
    html += "</table></section>\n";
}

void OutcomeSection(std::string& html, const RunFigures& figures) {
    html +=
        "<section id=\"outcomes\"><h2>Outcomes by status</h2>\n"
        "<div class=\"charts\"><div class=\"chart\"><canvas id=\"status-chart\" "
        "aria-label=\"Probes by status\"></canvas></div>\n"
        "<table id=\"status-table\"><thead><tr><th>Status</th><th class=\"num\">Probes</th>"
        "</tr></thead><tbody>\n";
    // Rows follow figures.statuses: the fixed verdict statuses first, zeros included, then the
    // groups.
    for (const StatusCount& status : figures.statuses) {
        html += "<tr><td>" + HtmlText(status.status) + "</td><td class=\"num\">" +
                Number(status.count) + "</td></tr>\n";
    }
    html += "</tbody></table></div></section>\n";
}

void RejectionSection(std::string& html, const RunFigures& figures) {
    const RejectionFigures& rejections = figures.rejections;
    html += "<section id=\"rejections\"><h2>Where the rejecting alignments lie</h2>\n";
    // With no span recorded, two cases get different notes: nothing was rejected by an alignment
    // (a rejection by the own target on another gene counts in neither tally), or the records did
    // not keep spans.
    if (rejections.withSpan == 0) {
        html += "<p class=\"note\" id=\"rejections-note\">" +
                std::string(rejections.withoutSpan == 0
                                ? "No probe was rejected by an alignment in this run."
                                : "This run did not keep where its rejecting alignments lie.") +
                "</p></section>\n";
        return;
    }
    html +=
        "<p>For each probe rejected by an alignment: the probe positions that alignment "
        "covers, and its length, by the rule that rejected it. The sensitivity rule judges "
        "the first alignment (the probe's own target), the specificity rule every later "
        "one.";
    // Probes without a span are named here, since the charts leave them out.
    if (rejections.withoutSpan > 0) {
        html += " " + Plural(rejections.withoutSpan, "rejected probe has", "rejected probes have") +
                " no recorded alignment and " + (rejections.withoutSpan == 1 ? "is" : "are") +
                " left out.";
    }
    html +=
        "</p>\n<div class=\"charts\"><div class=\"chart\"><canvas id=\"cover-chart\" "
        "aria-label=\"Rejecting alignments along the probe\"></canvas></div>\n"
        "<div class=\"chart\"><canvas id=\"length-chart\" aria-label=\"Lengths of the "
        "rejecting alignments\"></canvas></div></div></section>\n";
}

void TuningSection(std::string& html, const ReportContents& contents, const RunFigures& figures) {
    // The whole section, hint included, is absent when the run has no curves.
    if (contents.curves.empty()) return;
    html +=
        "<section id=\"tuning\"><h2>What each rule setting would pass</h2>\n<p>For each of "
        "the seven rule settings, the probes and the genes this run would pass at each of its "
        "values, every other setting as it was, worked out from the run's own reports without "
        "a search. The run's value is marked. <code>pembrask-cli rejudge --sweep</code> gives "
        "the same figures from reports a run kept.";
    if (const std::string finding = ShortAlignmentFinding(figures); !finding.empty()) {
        // The hint closes the intro paragraph and opens its own; the "</p>" that follows closes
        // whichever is open.
        html += "</p>\n<p id=\"tuning-hint\" class=\"hint\">" + HtmlText(finding) +
                " The curves below show what each setting would pass.";
    }
    html += "</p>\n<div class=\"tuning\">";
    for (size_t c = 0; c < contents.curves.size(); ++c) {
        // Canvas ids tuning-0, tuning-1… follow the curve order, the same order as the "tuning"
        // array in DataJson.
        html += "<div class=\"chart small\"><canvas id=\"tuning-" + Number(static_cast<int64_t>(c)) +
                "\" aria-label=\"" + HtmlText(contents.curves[c].setting->caption) +
                "\"></canvas></div>";
    }
    html += "</div>\n<p class=\"note\">Probes this run did not judge (those of an earlier run "
            "it continued, or never searched because their gene had passed) leave their gene "
            "unchecked at the values that would need them.</p></section>\n";
}

void GeneSection(std::string& html, const RunFigures& figures) {
    html += "<section id=\"genes\"><h2>Genes without a passed probe (" +
            Number(static_cast<int64_t>(figures.genesWithoutPass.size())) + ")</h2>\n";
    if (figures.genesWithoutPass.empty()) {
        html += "<p class=\"note\">Every gene has an accepted probe.</p></section>\n";
        return;
    }
    html +=
        "<table id=\"gene-table\"><thead><tr><th>Gene</th><th class=\"num\">Probes</th>"
        "<th>Why</th></tr></thead><tbody>\n";
    for (const GeneWithoutPass& gene : figures.genesWithoutPass) {
        std::string why;
        // An unfinished gene is explained by its untested probes even if some of its probes
        // failed. For example, "not checked to its end: 2 of 5 probes not tested".
        if (gene.notTested > 0) {
            why = "not checked to its end: " + Number(gene.notTested) + " of " +
                  Plural(gene.probes, "probe", "probes") + " not tested";
        } else {
            why = "every probe failed; the last: " + gene.lastStatus;
        }
        html += "<tr><td>" + HtmlText(gene.gene) + "</td><td class=\"num\">" + Number(gene.probes) +
                "</td><td>" + HtmlText(why) + "</td></tr>\n";
    }
    html += "</tbody></table></section>\n";
}

void ProbeSection(std::string& html) {
    // The table body is left empty: the page holds its rows only as the probes array of the
    // report-data JSON.
    html +=
        "<section id=\"probes\"><h2>All probes</h2>\n"
        "<div class=\"controls\"><input id=\"probe-filter\" type=\"search\" "
        "placeholder=\"Filter: gene, probe, status, sequence...\" aria-label=\"Filter\">"
        "<select id=\"outcome-filter\" aria-label=\"Outcome\"><option value=\"\">Every "
        "outcome</option><option>Passed</option><option>Failed</option><option>Not "
        "tested</option><option>Skipped</option></select><span id=\"probe-count\"></span>"
        "</div>\n<div class=\"scroll\"><table id=\"probe-table\"><thead><tr>"
        "<th data-key=\"line\" class=\"num\">Line</th><th data-key=\"id\">Probe</th>"
        "<th data-key=\"gene\">Gene</th><th data-key=\"sequence\">Sequence</th>"
        "<th data-key=\"outcome\">Outcome</th><th data-key=\"status\">Status</th>"
        "<th data-key=\"hit\">First hit</th><th data-key=\"own\">Own gene</th>"
        "<th data-key=\"loop\" class=\"num\">Loop</th>"
        "<th data-key=\"span\" class=\"num\">Rejected at</th>"
        "<th data-key=\"by\">Rejected by</th><th data-key=\"note\">Note</th></tr></thead>"
        "<tbody></tbody></table></div>\n<p class=\"note\">Click a heading to sort by it, again "
        "to reverse. Own gene: whether the alignment judged as the probe's own target is on its "
        "gene. Rejected at: the probe positions of the alignment that rejected the probe; "
        "rejected by: the gene or stretch of the genome it lies on.</p></section>\n";
}

void SettingsSection(std::string& html, const RunSettings& settings) {
    html +=
        "<section id=\"settings\"><h2>Settings</h2>\n<table id=\"settings-table\"><thead>"
        "<tr><th>Setting</th><th>Key</th><th>Value</th></tr></thead><tbody>\n";
    for (const SettingInfo& info : SettingsTable()) {
        // Rows follow SettingsTable's order; a setting that differs from its default gets class
        // "changed".
        const bool changed = !EqualsDefault(settings, info);
        html += std::string("<tr") + (changed ? " class=\"changed\"" : "") + "><td>" +
                HtmlText(*info.caption ? info.caption : info.name) + "</td><td>" +
                HtmlText(SettingKey(info)) + "</td><td>" + HtmlText(SettingValue(settings, info)) +
                "</td></tr>\n";
    }
    html +=
        "</tbody></table>\n<p class=\"note\">Settings in bold differ from their "
        "defaults.</p></section>\n";
}

// For example, {3, 0, 1} gives "[3,0,1]", and an empty vector gives "[]".
std::string IntegerList(const std::vector<int32_t>& values) {
    std::string json = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) json += ',';
        json += Number(values[i]);
    }
    return json + "]";
}

// Builds three parts: the status counts, the rejection figures (each vector positions long), and
// one object per record in the records' order. A "tuning" array follows.
std::string DataJson(const ReportContents& contents, const RunFigures& figures) {
    std::string json = "{\"statuses\":[";
    for (size_t i = 0; i < figures.statuses.size(); ++i) {
        const StatusCount& status = figures.statuses[i];
        if (i > 0) json += ',';
        json += "{\"status\":" + JsonText(status.status) + ",\"kind\":\"" + KindName(status.kind) +
                "\",\"count\":" + Number(status.count) + "}";
    }
    const RejectionFigures& r = figures.rejections;
    json += "],\n\"rejections\":{\"positions\":" + Number(r.positions) +
            ",\"withSpan\":" + Number(r.withSpan) +
            ",\"sensitivityCover\":" + IntegerList(r.sensitivityCover) +
            ",\"specificityCover\":" + IntegerList(r.specificityCover) +
            ",\"sensitivityLengths\":" + IntegerList(r.sensitivityLengths) +
            ",\"specificityLengths\":" + IntegerList(r.specificityLengths) + "},\n\"probes\":[";
    bool first = true;
    for (const ProbeRecord& record : *contents.records) {
        // Only passed and failed probes were judged on their first hit; for the rest "own" is an
        // empty string.
        const bool judged =
            record.outcome == ProbeOutcome::Passed || record.outcome == ProbeOutcome::Failed;
        if (!first) json += ",\n";
        first = false;
        // qs and qe are written as the record holds them, zero or reversed included, unlike
        // CountSpan.
        json += "{\"line\":" + Number(record.line) + ",\"id\":" + JsonText(record.id) +
                ",\"gene\":" + JsonText(record.gene) +
                ",\"sequence\":" + JsonText(record.sequence) + ",\"outcome\":\"" +
                OutcomeText(record.outcome) + "\",\"status\":" + JsonText(record.Status()) +
                ",\"hit\":" + JsonText(record.hitSummary) + ",\"loop\":" + Number(record.loop) +
                ",\"qs\":" + Number(record.rejectedQueryStart) +
                ",\"qe\":" + Number(record.rejectedQueryEnd) +
                ",\"own\":" + JsonText(judged ? FirstHitGeneWord(record.firstHitGene) : "") +
                ",\"by\":" + JsonText(record.rejectedBy.empty() ? "" : HitLabel(record.rejectedBy)) +
                ",\"note\":" + JsonText(record.antisense ? kAntisenseNote : "") + "}";
    }
    // Each point is an array [value, probesPassed, genesPassed, genesFailed, genesUnchecked]; its
    // place in the array carries its meaning.
    json += "],\n\"tuning\":[";
    for (size_t c = 0; c < contents.curves.size(); ++c) {
        const TuningCurve& curve = contents.curves[c];
        if (c > 0) json += ",\n";
        json += "{\"key\":" + JsonText(SettingKey(*curve.setting)) +
                ",\"caption\":" + JsonText(curve.setting->caption) +
                ",\"value\":" + Number(curve.value) + ",\"points\":[";
        for (size_t p = 0; p < curve.points.size(); ++p) {
            const SweepPoint& point = curve.points[p];
            if (p > 0) json += ',';
            json += "[" + Number(point.value) + "," + Number(point.probesPassed) + "," +
                    Number(point.genesPassed) + "," + Number(point.genesFailed) + "," +
                    Number(point.genesUnchecked) + "]";
        }
        json += "]}";
    }
    return json + "]}";
}

// A script's text inside its element: "</script" in it, in any case, would end the element
// early. Where a script may hold it at all (in a string), "<\/" means the same.
std::string ScriptText(std::string_view script) {
    std::string text(script);
    // After a match, the backslash sits at at + 1 and ++at moves onto it, so the search resumes
    // past the "<" it just treated.
    for (size_t at = 0; (at = text.find("</", at)) != std::string::npos; ++at) {
        // The check needs all eight characters of "</script" and ignores case. For example,
        // "</Script>" becomes "<\/Script>", while "</div>" is left as it is.
        if (at + 8 <= text.size() && strncasecmp(text.c_str() + at + 2, "script", 6) == 0) {
            text.insert(at + 1, 1, '\\');
        }
    }
    return text;
}

}  // namespace

std::string ReportHtml(const ReportContents& contents) {
    const RunFigures figures = FiguresOf(*contents.records);
    const std::string table = contents.settings->InputFilename;
    std::string html;
    // The reserve is a guess: the chart library plus 1 KiB for every four records, plus 64 KiB.
    // For 400 records that is 164 KiB beyond the library.
    html.reserve(ChartLibrary().size() + 1024 * (contents.records->size() / 4 + 64));
    html +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"generator\" content=\"Pembrask\">\n<title>Pembrask report: " +
        HtmlText(table) + "</title>\n<style>\n" + std::string(PageStyle()) +
        "</style>\n</head>\n<body>\n<h1>Pembrask run report</h1>\n<p class=\"sub\">" +
        HtmlText(table) + " against " + HtmlText(contents.settings->BlastDataLib) +
        (contents.writtenAt.empty() ? std::string() : ", written " + HtmlText(contents.writtenAt)) +
        "</p>\n";
    // Sections are appended in page order, each writing into the same string.
    RunSection(html, contents, figures);
    OutcomeSection(html, figures);
    RejectionSection(html, figures);
    TuningSection(html, contents, figures);
    GeneSection(html, figures);
    ProbeSection(html);
    SettingsSection(html, *contents.settings);
    // The data is not run as script (type application/json), and JsonText escapes < > &, so no
    // record can end its element. The two scripts pass through ScriptText for the same reason.
    html += "<script type=\"application/json\" id=\"report-data\">" + DataJson(contents, figures) +
            "</script>\n<script>\n" + ScriptText(ChartLibrary()) + "\n</script>\n<script>\n" +
            ScriptText(PageScript()) + "\n</script>\n</body>\n</html>\n";
    return html;
}

ReportContents ContentsOf(ProbeRun& run, const RunEnd& end) {
    ReportContents contents;
    // Contents point into the run's settings and records, so the run must outlive them.
    contents.settings = &run.Settings();
    contents.records = &run.Records();
    contents.end = end;
    contents.passedGenes = run.PassedGenes();
    contents.failedGenes = run.FailedGenes();
    // A stopped or failed run reports the genes still queued.
    contents.genesLeft = end.kind == RunEndKind::Completed ? 0 : run.QueuedGenes();
    contents.loopsDone = run.LoopsDone();
    contents.notices = run.Notices();
    contents.settingsSource = run.Options().settingsSource;
    contents.curves = TuningCurvesOf(run.TableGenes(), run.Settings());
    contents.folder = FullPath(".");  // "/home/lab/probes/", with its last slash
    // The trailing slash goes so PathHtml and the page show the folder plainly; a folder of "/"
    // alone keeps it.
    if (contents.folder.size() > 1 && contents.folder.back() == '/') contents.folder.pop_back();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    // If either the local time or the formatting fails, writtenAt stays empty and the header omits
    // ", written".
    if (localtime_r(&now, &local) && std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M", &local)) {
        contents.writtenAt = stamp;
    }
    return contents;
}

void WriteReport(ProbeRun& run, const RunEnd& end, const std::string& path) {
    // The page is written beside and renamed over the path: never over a device or a pipe.
    const std::string problem = StreamProblem(path);
    if (!problem.empty()) {
        throw Error("Cannot write the report \"" + FullPath(path) + "\": " + problem);
    }
    // A false return leaves the reason in errno, which is read at once, before lstat and unlink
    // can change it.
    if (!ReplaceFileBytes(path, ReportHtml(ContentsOf(run, end)))) {
        const std::string why = SystemErrorText(errno);
        // The report of an earlier run there would pass for this run's, whose outputs are
        // now on the disk: it goes (a full disk, a file size limit).
        struct stat info {};
        // lstat is used so that a symbolic link there is not followed: only a regular file at the
        // path itself is removed. The message reports whether that happened.
        const bool earlier = ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                             ::unlink(path.c_str()) == 0;
        throw Error("Cannot write the report \"" + FullPath(path) + "\". " + why +
                    (earlier ? ". The report of an earlier run that was there is removed, since "
                               "it does not describe the output files as they are now"
                             : ""));
    }
}

std::string ReportBeside(const std::string& outputFilename) {
    static const std::string kJournalEnding = ".results.tsv";
    const std::string journal = JournalBeside(outputFilename);
    // Drops as many characters from the journal name as ".results.tsv" has. For example,
    // "probes.results.tsv" gives "probes.report.html".
    return journal.substr(0, journal.size() - kJournalEnding.size()) + ".report.html";
}

}  // namespace pembrask::report
