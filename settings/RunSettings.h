#pragma once

// The run parameters and the table of every setting: where it is stored, its kind, its
// default, the values a run can use and how the parameters dialog names it.
//
// Every run reads one RunSettings. The store (SettingsStore.h) keeps only the values that
// differ from their defaults, in an INI file of the user's configuration folder, grouped as
//   [Software/Pembrask]              files and the hit-summary switch
//   [Software/Pembrask/Specificity]  the specificity rule
//   [Software/Pembrask/Efficiency]   the efficiency (sensitivity) rule
//   [Software/Pembrask/BLAST]        the search program and database, and how the searches
//                                    are run: how many probes each carries, how many at once,
//                                    on this machine or as cluster jobs

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pembrask {

struct RunSettings {
    // Software/Pembrask
    std::string InputFilename;   // "Input Filename": the probe table
    std::string OutputFilename;  // "Output Filename": accepted probes
    std::string FailedFilename;  // "Failed Filename": genes without an accepted probe
    bool Summary = false;        // "Summary": append the first hit's name to passed lines

    // Software/Pembrask/Specificity
    int32_t FiveEndMatches = 0;      // "5' End Matches"
    int32_t SpecProbePos = 0;        // "Probe Pos"
    int32_t ThreeEndMatches = 0;     // "3' End Matches"
    int32_t LongestContigMatch = 0;  // "Longest Contig Match"
    int32_t SpecStrand = 0;          // "Strand": 0 All, 1 Plus / Plus, 2 Minus / Minus

    // Software/Pembrask/Efficiency
    int32_t TotalMismatches = 0;     // "Total Mismatches"
    int32_t SensitivityProbePos = 0;         // "Probe Pos"
    int32_t ProbePosMismatches = 0;  // "Probe Pos Mismatches"
    int32_t SensitivityStrand = 0;           // "Strand"

    // Software/Pembrask/BLAST
    std::string BlastLocation;   // "BLAST Location": path of blastall
    std::string BlastDataLib;    // "BLAST Data Lib": path of the database
    bool FindAllProbes = false;   // "Find All Possible Probes": keep trying a gene after a pass
    bool DualProcessor = false;  // "Dual Processor": ask blastall for two threads
    // "First Hit Must Be The Gene": fail a probe whose own target (the alignment the
    // sensitivity rule judges) is on another gene than its own; told only for the genes the
    // database's titles name
    bool FirstHitMustBeGene = false;
    // "Probes per Search": the most probes one blastall call carries; 0 lets the run choose
    int32_t ProbesPerSearch = 0;
    int32_t ConcurrentSearches = 0;  // "Concurrent Searches": searches alive at once
    std::string Cluster;             // "Cluster": "" this machine, "slurm" SLURM jobs
    std::string ClusterOptions;      // "Cluster Options": extra words for the scheduler

    bool operator==(const RunSettings& other) const;
    bool operator!=(const RunSettings& other) const { return !(*this == other); }
};

enum class SettingKind { Text, Integer, Switch };

// The sheets of the parameters dialog, in the order its tabs show them.
enum class SettingPage { General, Specificity, Efficiency, Blast };

// How the parameters dialog edits a setting.
enum class SettingWidget {
    OpenFile,    // a line edit and a browse button for a file that is read
    SaveFile,    // a line edit and a browse button for a file that is written
    Database,    // a line edit and a browse button; the file chosen is named without its endings
    Line,        // a line edit
    Percentage,  // a narrow number field: a rule's percentage
    Count,       // a number field wide enough for six digits
    Check,       // a check box that carries the caption
    Radio,       // a titled group of radio buttons, one for each value from the minimum up
    Combo,       // a drop-down list, one item for each of the choices
};

// Where the parameters dialog shows a setting and with what. The object names are those the
// widgets have always had: the window tests, accessibility tools and users' scripts find the
// widgets by them.
struct SettingDialogPlace {
    SettingPage page = SettingPage::General;
    // Its line on the sheet, counted from the top. The settings of one line stand side by
    // side, in table order.
    int line = 0;
    SettingWidget widget = SettingWidget::Line;
    const char* name = "";    // the widget's object name: "Edit3"
    const char* label = "";   // its caption's ("Label2"); a check box or radio group has none
    const char* browse = "";  // its browse button's ("SpeedButton1"), for a file or database
    // What the widget or its label shows when it is not the caption ("Strand Value").
    const char* title = nullptr;
    // A number field whose 0 has a name ("Automatic"): the field is then empty and shows the
    // name greyed, and takes the name or nothing for 0.
    const char* zeroMeans = nullptr;
    // The words of a radio group's buttons (its values from the minimum up) or of a drop-down
    // list's items (the choices in order).
    std::vector<std::string> items;
    // The tool tip over the widget and its caption; without one, the sheet's shows.
    const char* help = "";
    // Whether the caption folds onto more lines rather than widening its column.
    bool captionWraps = false;
    // Tab reaches the setting after the settings of this line, not in its own line's turn.
    int tabAfterLine = -1;
    // A text setting that must not be empty for this one to matter: the dialog greys this one
    // out while that one is empty.
    std::string RunSettings::*onlyWith = nullptr;
};

// One row of the settings table: where a setting is stored, its kind and its default, the
// values a run can use, how the dialog shows it and how the glossary names it. Everything
// that lists or edits the settings (the store, --set and --help, the dialog, the resume
// fingerprint, the report, the glossary of README.md) is made from these rows.
struct SettingInfo {
    const char* group;  // "Software/Pembrask/Specificity"
    const char* name;   // "Probe Pos"
    SettingKind kind;
    std::string RunSettings::*text;
    int32_t RunSettings::*integer;
    bool RunSettings::*flag;
    const char* code;  // the field as the code spells it: "SpecProbePos"
    const char* textDefault;
    int32_t integerDefault;
    bool switchDefault;
    // The values a run can use: integers from minimum to maximum, texts among choices (any
    // text when there are none). A value outside is refused wherever it comes from.
    int32_t minimum = INT32_MIN;
    int32_t maximum = INT32_MAX;
    std::vector<std::string> choices;
    // How the parameters dialog names it: "Blast Database", "Find All Possible Probes".
    const char* caption = "";
    // What the glossary calls it ("region separation"); settings that share a term share a
    // line of the glossary.
    const char* term = "";
    SettingDialogPlace dialog;
    // Whether a run's results depend on it (a verdict, an output line, where the outputs go):
    // a run is continued (--resume) only under the same values of all these.
    bool shapesResults = false;
    // A rule's percentage, which the report's tuning curves and rejudge --sweep vary.
    bool tunable = false;

    SettingInfo& Caption(const char* text) {
        caption = text;
        return *this;
    }
    SettingInfo& Term(const char* text) {
        term = text;
        return *this;
    }
    SettingInfo& ShapesResults() {
        shapesResults = true;
        return *this;
    }
    SettingInfo& Tunable() {
        tunable = true;
        return shapesResults = true, *this;
    }
    // On `page` at `line`, edited with `widget` named `name`; its caption label and browse
    // button named `label` and `browse`, where it has them.
    SettingInfo& Dialog(SettingPage page, int line, SettingWidget widget, const char* name,
                        const char* label = "", const char* browse = "") {
        dialog.page = page;
        dialog.line = line;
        dialog.widget = widget;
        dialog.name = name;
        dialog.label = label;
        dialog.browse = browse;
        return *this;
    }
    SettingInfo& Shown(const char* title, std::vector<std::string> items = {}) {
        dialog.title = title;
        dialog.items = std::move(items);
        return *this;
    }
    SettingInfo& ZeroMeans(const char* name) {
        dialog.zeroMeans = name;
        return *this;
    }
    SettingInfo& Items(std::vector<std::string> items) {
        dialog.items = std::move(items);
        return *this;
    }
    SettingInfo& Help(const char* text) {
        dialog.help = text;
        return *this;
    }
    SettingInfo& CaptionWraps() {
        dialog.captionWraps = true;
        return *this;
    }
    SettingInfo& TabAfterLine(int line) {
        dialog.tabAfterLine = line;
        return *this;
    }
    SettingInfo& OnlyWith(std::string RunSettings::*field) {
        dialog.onlyWith = field;
        return *this;
    }
};

// What the dialog shows for the setting: its title there, else its caption.
const char* DialogText(const SettingInfo& info);

// A sheet's name on its tab, and as messages and --help name it: "Specificity", "BLAST".
const char* PageName(SettingPage page);

// The rows on a sheet of the dialog, top to bottom (in table order along one line).
std::vector<const SettingInfo*> SettingsOnPage(SettingPage page);

// The same rows in the order the Tab key walks them.
std::vector<const SettingInfo*> TabOrderOnPage(SettingPage page);

// The row of a setting, named by its field: its caption for messages, its key, its range, its
// place in the dialog. Code names settings so, never by their stored strings.
const SettingInfo& SettingOf(std::string RunSettings::*text);
const SettingInfo& SettingOf(int32_t RunSettings::*integer);
const SettingInfo& SettingOf(bool RunSettings::*flag);

// The rows of the rules' percentages, in table order: the four of specificity, then the
// three of sensitivity.
std::vector<const SettingInfo*> TunableSettings();

// Every setting in load order: the files, rule numbers and switches of a run, then those that
// say how its searches are run.
const std::vector<SettingInfo>& SettingsTable();

// The groups in the order they are loaded and stored.
const std::vector<const char*>& SettingsGroups();

RunSettings DefaultSettings();

// Gives the setting its default value.
void AssignDefault(RunSettings& settings, const SettingInfo& info);
// Whether the setting holds its default value.
bool EqualsDefault(const RunSettings& settings, const SettingInfo& info);

// "'<value>' is not allowed for '<name>' (<the allowed values>)".
std::string NotAllowedMessage(const SettingInfo& info, const std::string& value,
                              const std::string& name);

// The key by which --set, a --config file and messages name a setting: the value name for
// the first group, "Group/Value name" for the others ("Specificity/Probe Pos").
std::string SettingKey(const SettingInfo& info);

// The row whose key (as SettingKey gives it) is `key`, or null.
const SettingInfo* FindSetting(const std::string& key);

// Whether a run can use the value: within the setting's range, among its choices.
bool IsAllowed(const SettingInfo& info, int32_t value);
bool IsAllowed(const SettingInfo& info, const std::string& text);

// The values a run can use, for messages: "from 1 to 100000", "empty or 'slurm'".
std::string AllowedValues(const SettingInfo& info);

}  // namespace pembrask
