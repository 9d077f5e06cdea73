/*
 * Builds the single table of every run setting and answers questions about it: defaults, equality,
 * dialog sheets and Tab order, keys and allowed values. SettingsTable keeps its rows in a
 * function-local static vector, built once from the Text, Integer and Switch helpers and the
 * chained SettingInfo setters. Every other function walks that vector, so the row pointers they
 * return stay valid for the rest of the program. Each row carries a member pointer of its kind,
 * which AssignDefault, EqualsDefault and operator== use to reach the right RunSettings field
 * without naming it.
 */
#include "settings/RunSettings.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

namespace pembrask {

namespace {

// The INI groups. SettingKey keeps only the part after the last '/' of the three sub-groups, and
// names kMain's settings with no prefix at all.
constexpr const char* kMain = "Software/Pembrask";
constexpr const char* kSpecificity = "Software/Pembrask/Specificity";
constexpr const char* kEfficiency = "Software/Pembrask/Efficiency";
constexpr const char* kBlast = "Software/Pembrask/BLAST";

// Value-initialising with {} leaves all three member pointers null, so each helper below sets only
// the pointer of its kind. The functions that dereference one always check the kind first. Blank
// code and textDefault keep Integer and Switch rows from holding null strings there.
SettingInfo Row(const char* group, const char* name, SettingKind kind) {
    SettingInfo info{};
    info.group = group;
    info.name = name;
    info.kind = kind;
    info.code = "";
    info.textDefault = "";
    return info;
}

// The field and its name as the code spells it, for the glossary: FIELD(InputFilename).
#define FIELD(member) &RunSettings::member, #member

// Empty choices mean any text is allowed (see IsAllowed). Only Cluster passes choices here: "" or
// "slurm".
SettingInfo Text(const char* group, const char* name, std::string RunSettings::*field,
                 const char* code, const char* def, std::vector<std::string> choices = {}) {
    SettingInfo info = Row(group, name, SettingKind::Text);
    info.text = field;
    info.code = code;
    info.textDefault = def;
    info.choices = std::move(choices);
    return info;
}

// An integer setting with the values a run can use.
SettingInfo Integer(const char* group, const char* name, int32_t RunSettings::*field,
                    const char* code, int32_t def, int32_t minimum = INT32_MIN,
                    int32_t maximum = INT32_MAX) {
    // Without explicit bounds the range is the whole int32_t range, so IsAllowed refuses nothing.
    SettingInfo info = Row(group, name, SettingKind::Integer);
    info.integer = field;
    info.code = code;
    info.integerDefault = def;
    info.minimum = minimum;
    info.maximum = maximum;
    return info;
}

SettingInfo Switch(const char* group, const char* name, bool RunSettings::*field, const char* code,
                   bool def) {
    // A switch keeps the default range and no choices, so both IsAllowed overloads accept whatever
    // it holds.
    SettingInfo info = Row(group, name, SettingKind::Switch);
    info.flag = field;
    info.code = code;
    info.switchDefault = def;
    return info;
}

}  // namespace

// Writes through the member pointer that matches the row's kind, which is the only one Row left
// non-null.
void AssignDefault(RunSettings& settings, const SettingInfo& info) {
    switch (info.kind) {
        case SettingKind::Text:
            settings.*info.text = info.textDefault;
            break;
        case SettingKind::Integer:
            settings.*info.integer = info.integerDefault;
            break;
        case SettingKind::Switch:
            settings.*info.flag = info.switchDefault;
            break;
    }
}

// The trailing return is reached only if kind holds a value outside the enum.
bool EqualsDefault(const RunSettings& settings, const SettingInfo& info) {
    switch (info.kind) {
        case SettingKind::Text:
            return settings.*info.text == info.textDefault;
        case SettingKind::Integer:
            return settings.*info.integer == info.integerDefault;
        case SettingKind::Switch:
            return settings.*info.flag == info.switchDefault;
    }
    return true;
}

// For example, "5" given for "Specificity/Strand" gives "'5' is not allowed for
// 'Specificity/Strand' (from 0 to 2)".
std::string NotAllowedMessage(const SettingInfo& info, const std::string& value,
                              const std::string& name) {
    return "'" + value + "' is not allowed for '" + name + "' (" + AllowedValues(info) + ")";
}

// Compares only fields that have a row. Each of the 22 fields has one today, but a field added to
// RunSettings without a row would be ignored here.
bool RunSettings::operator==(const RunSettings& other) const {
    for (const SettingInfo& info : SettingsTable()) {
        switch (info.kind) {
            case SettingKind::Text:
                if (this->*info.text != other.*info.text) return false;
                break;
            case SettingKind::Integer:
                if (this->*info.integer != other.*info.integer) return false;
                break;
            case SettingKind::Switch:
                if (this->*info.flag != other.*info.flag) return false;
                break;
        }
    }
    return true;
}

// What the strand choices mean for a probe's orientation.
constexpr const char* kOrientation =
    "The rules expect each probe written as its gene reads (the sense strand, as a gene database "
    "made by 'pembrask-cli makedb' holds its genes): its own target then aligns Plus / Plus. A "
    "probe written the other way round (antisense) aligns Plus / Minus: with \"Plus / Plus "
    "(Only)\" that alignment is not judged, and the results name such a probe as binding the "
    "opposite strand of its gene.";

// A strand is 0 (all), 1 (plus / plus) or 2 (minus / minus): with any other value no alignment
// would qualify, and every probe would pass or fail unjudged. The rule numbers are
// percentages, 0 to 100; a "Probe Pos" stays below 100, since the rules divide by the length
// of the probe left before it.
//
// The dialog's lines are those of its sheets as users know them: on General the passed file
// comes first; on BLAST the two first switches share a line, and Tab reaches blastall's
// location only after the switches, as it did when the sheet held only the database, the
// two switches and the location.
const std::vector<SettingInfo>& SettingsTable() {
    using Page = SettingPage;
    using Widget = SettingWidget;
    // One word per radio button, for values 0, 1 and 2 in order. This matches the 0 to 2 range of
    // both Strand rows.
    static const std::vector<std::string> kStrands = {"All", "Plus / Plus (Only)",
                                                      "Minus / Minus (Only)"};
    // Built on the first call, and C++11 makes that one-time initialisation thread-safe. Row order
    // is load order, and it is also the order along a dialog line. The two "Probe Pos" and two
    // "Strand" names do not clash, because their keys carry different groups. Tunable() also sets
    // shapesResults.
    static const std::vector<SettingInfo> table = {
        Text(kMain, "Input Filename", FIELD(InputFilename), "Example/N315_Example.txt")
            .Caption("Array Designer Output File")
            .Term("probe table")
            .Dialog(Page::General, 1, Widget::OpenFile, "Edit2", "Label1", "SpeedButton2"),
        Text(kMain, "Output Filename", FIELD(OutputFilename), "Outputs/OutputPassed.txt")
            .Caption("Passed Probe Output File")
            .Term("passed file")
            .Dialog(Page::General, 0, Widget::SaveFile, "Edit1", "OutputFileLabel", "SpeedButton1")
            .ShapesResults(),
        Text(kMain, "Failed Filename", FIELD(FailedFilename), "Outputs/OutputFailed.txt")
            .Caption("Failed Gene Output File")
            .Term("failed file")
            .Dialog(Page::General, 2, Widget::SaveFile, "Edit14", "Label13", "SpeedButton3")
            .ShapesResults(),
        Switch(kMain, "Summary", FIELD(Summary), false)
            .Caption("Add Hit Summary to Output")
            .Term("hit summary")
            .Dialog(Page::General, 3, Widget::Check, "CheckBox2")
            .ShapesResults(),
        Integer(kSpecificity, "5' End Matches", FIELD(FiveEndMatches), 79, 0, 100)
            .Caption("Percent Matches Allowed (5'-end)")
            .Term("5' matches")
            .Dialog(Page::Specificity, 0, Widget::Percentage, "Edit3", "Label2")
            .Tunable(),
        Integer(kSpecificity, "Probe Pos", FIELD(SpecProbePos), 33, 0, 99)
            .Caption("Percent Position on Probe of Region Separation (defined from 3'-end)")
            .Term("region separation")
            .Dialog(Page::Specificity, 1, Widget::Percentage, "Edit4", "Label5")
            .CaptionWraps()
            .Tunable(),
        Integer(kSpecificity, "3' End Matches", FIELD(ThreeEndMatches), 53, 0, 100)
            .Caption("Percent Matches Allowed 3' Region")
            .Term("3' matches")
            .Dialog(Page::Specificity, 2, Widget::Percentage, "Edit5", "Label8")
            .Tunable(),
        Integer(kSpecificity, "Longest Contig Match", FIELD(LongestContigMatch), 30, 0, 100)
            .Caption("Percent Longest Contiguous Match")
            .Term("longest match")
            .Dialog(Page::Specificity, 3, Widget::Percentage, "Edit6", "Label9")
            .Tunable(),
        Integer(kSpecificity, "Strand", FIELD(SpecStrand), 1, 0, 2)
            .Caption("Strand Value (Specificity): 0 All, 1 Plus / Plus, 2 Minus / Minus")
            .Term("strands")
            .Dialog(Page::Specificity, 4, Widget::Radio, "RadioGroup2")
            .Shown("Strand Value", kStrands)
            .Help(kOrientation)
            .ShapesResults(),
        Integer(kEfficiency, "Total Mismatches", FIELD(TotalMismatches), 67, 0, 100)
            .Caption("Percent Total Mismatches Allowed")
            .Term("total mismatches")
            .Dialog(Page::Efficiency, 0, Widget::Percentage, "Edit7", "Label3")
            .Tunable(),
        Integer(kEfficiency, "Probe Pos", FIELD(SensitivityProbePos), 50, 0, 99)
            .Caption("Percent Position on Probe of the Last Allowed Mismatch (3' end)")
            .Term("last allowed mismatch")
            .Dialog(Page::Efficiency, 1, Widget::Percentage, "Edit8", "Label4")
            .CaptionWraps()
            .Tunable(),
        // Its caption stays on one line: the column widens to hold it.
        Integer(kEfficiency, "Probe Pos Mismatches", FIELD(ProbePosMismatches), 0, 0, 100)
            .Caption("Percent Mismatches Allowed in this Region")
            .Term("3' mismatches")
            .Dialog(Page::Efficiency, 2, Widget::Percentage, "Edit9", "Label6")
            .Tunable(),
        Integer(kEfficiency, "Strand", FIELD(SensitivityStrand), 1, 0, 2)
            .Caption("Strand Value (Efficiency): 0 All, 1 Plus / Plus, 2 Minus / Minus")
            .Term("strands")
            .Dialog(Page::Efficiency, 3, Widget::Radio, "RadioGroup1")
            .Shown("Strand Value", kStrands)
            .Help(kOrientation)
            .ShapesResults(),
        Text(kBlast, "BLAST Location", FIELD(BlastLocation), "BLAST/blastall")
            .Caption("Blast Location")
            .Term("search program")
            .Dialog(Page::Blast, 0, Widget::OpenFile, "Edit10", "Label7", "SpeedButton4")
            .TabAfterLine(3),
        Text(kBlast, "BLAST Data Lib", FIELD(BlastDataLib), "db/N315")
            .Caption("Blast Database")
            .Term("database")
            .Dialog(Page::Blast, 1, Widget::Database, "Edit12", "Label11", "SpeedButton5")
            .ShapesResults(),
        Switch(kBlast, "Get All Probes", FIELD(FindAllProbes), true)
            .Caption("Find All Possible Probes")
            .Term("all probes of a gene")
            .Dialog(Page::Blast, 2, Widget::Check, "CheckBox1")
            .ShapesResults(),
        Switch(kBlast, "Dual Processor", FIELD(DualProcessor), false)
            .Caption("Dual Processor")
            .Term("two threads per search")
            .Dialog(Page::Blast, 2, Widget::Check, "CheckBox3"),
        Switch(kBlast, "First Hit Must Be The Gene", FIELD(FirstHitMustBeGene), true)
            .Caption("First Hit Must Be The Gene")
            .Term("own gene checked")
            .Dialog(Page::Blast, 3, Widget::Check, "CheckBox4")
            .Help("Fails a probe whose own target, the alignment the sensitivity rule judges, is "
                  "on another gene than the one the probe table names for it (\"Failed "
                  "Sensitivity: Target\"). Told for the genes the database's titles name; "
                  "against a whole genome, which names none, the rules alone decide. Switched "
                  "off, a probe under the wrong gene can pass.")
            .ShapesResults(),
        // One probe per blastall call is the original search; more probes share one start-up.
        // 0 leaves the size of each search to the run.
        Integer(kBlast, "Probes per Search", FIELD(ProbesPerSearch), 0, 0, 100000)
            .Caption("Probes per Search")
            .Term("search size")
            .Dialog(Page::Blast, 4, Widget::Count, "Edit15", "Label14")
            .ZeroMeans("Automatic")
            .Help("How many probes one BLAST search carries. Automatic (empty, or 0) lets the "
                  "run size each search from the probes waiting, the searches free, the "
                  "database's size and what a search costs to start; a number is the most a "
                  "search carries. Above 1, every probe whose search is certain is searched "
                  "ahead, and each gene's probes are judged in their order.\n1 searches and "
                  "shows each probe on its own, in passes: the same verdicts, far slower."),
        Integer(kBlast, "Concurrent Searches", FIELD(ConcurrentSearches), 3, 1, 1000)
            .Caption("Concurrent Searches")
            .Term("searches at once")
            .Dialog(Page::Blast, 5, Widget::Count, "Edit16", "Label15"),
        // Empty: searches run on this machine. A name that is not known would silently run
        // them here, so only the known ones are taken.
        Text(kBlast, "Cluster", FIELD(Cluster), "", {"", "slurm"})
            .Caption("Cluster")
            .Term("cluster")
            .Dialog(Page::Blast, 6, Widget::Combo, "ComboBox1", "Label16")
            .Items({"This machine", "SLURM"}),
        // The options go to the scheduler only; on this machine they wait, kept, until it is
        // chosen again.
        Text(kBlast, "Cluster Options", FIELD(ClusterOptions), "")
            .Caption("Cluster Options")
            .Term("cluster")
            .Dialog(Page::Blast, 7, Widget::Line, "Edit17", "Label17")
            .OnlyWith(&RunSettings::Cluster),
    };
    // The reference stays valid for the program's life, so the pointers handed out by
    // SettingsOnPage, FindSetting and the rest never dangle.
    return table;
}

#undef FIELD

// The Strand rows show "Strand Value" rather than their long captions. Every other row shows its
// caption.
const char* DialogText(const SettingInfo& info) {
    return info.dialog.title ? info.dialog.title : info.caption;
}

// The empty result is reached only for a value outside the enum.
const char* PageName(SettingPage page) {
    switch (page) {
        case SettingPage::General:
            return "General";
        case SettingPage::Specificity:
            return "Specificity";
        case SettingPage::Efficiency:
            return "Efficiency";
        case SettingPage::Blast:
            return "BLAST";
    }
    return "";
}

std::vector<const SettingInfo*> SettingsOnPage(SettingPage page) {
    std::vector<const SettingInfo*> rows;
    for (const SettingInfo& info : SettingsTable()) {
        if (info.dialog.page == page) rows.push_back(&info);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const SettingInfo* a, const SettingInfo* b) {
        return a->dialog.line < b->dialog.line;
    });
    return rows;
}

// Starts from sheet order, so equal keys keep that order under the stable sort.
std::vector<const SettingInfo*> TabOrderOnPage(SettingPage page) {
    std::vector<const SettingInfo*> rows = SettingsOnPage(page);
    // A setting that Tab reaches after a line goes after that line's own settings.
    const auto turn = [](const SettingInfo* info) {
        const SettingDialogPlace& place = info->dialog;
        return place.tabAfterLine < 0 ? std::make_pair(place.line, 0)
                                      : std::make_pair(place.tabAfterLine, 1);
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const SettingInfo* a, const SettingInfo* b) { return turn(a) < turn(b); });
    return rows;
}

// The kind is checked before comparing member pointers, because the other kinds' pointers are
// null. Throws logic_error when no row holds the field.
const SettingInfo& SettingOf(std::string RunSettings::*text) {
    for (const SettingInfo& info : SettingsTable()) {
        if (info.kind == SettingKind::Text && info.text == text) return info;
    }
    throw std::logic_error("a text field without a setting");
}

// Same lookup for integer fields, e.g. &RunSettings::SpecStrand finds the "Strand" row of
// Specificity.
const SettingInfo& SettingOf(int32_t RunSettings::*integer) {
    for (const SettingInfo& info : SettingsTable()) {
        if (info.kind == SettingKind::Integer && info.integer == integer) return info;
    }
    throw std::logic_error("an integer field without a setting");
}

// Same lookup for switches. Throws logic_error when no Switch row holds the flag.
const SettingInfo& SettingOf(bool RunSettings::*flag) {
    for (const SettingInfo& info : SettingsTable()) {
        if (info.kind == SettingKind::Switch && info.flag == flag) return info;
    }
    throw std::logic_error("a switch without a setting");
}

// Filtering in table order gives seven rows: the four specificity percentages, then the three
// efficiency ones.
std::vector<const SettingInfo*> TunableSettings() {
    std::vector<const SettingInfo*> rows;
    for (const SettingInfo& info : SettingsTable()) {
        if (info.tunable) rows.push_back(&info);
    }
    return rows;
}

// The same four group names the rows use, in the order they are loaded and stored.
const std::vector<const char*>& SettingsGroups() {
    static const std::vector<const char*> groups = {kMain, kSpecificity, kEfficiency, kBlast};
    return groups;
}

// Replaces the struct's own zero, false and empty initialisers with each row's default, e.g.
// SpecStrand 1, ConcurrentSearches 3 and FindAllProbes true.
RunSettings DefaultSettings() {
    RunSettings settings;
    for (const SettingInfo& info : SettingsTable()) AssignDefault(settings, info);
    return settings;
}

std::string SettingKey(const SettingInfo& info) {
    std::string group = info.group;
    // Compares the texts, not the pointers: std::string == const char* compares contents.
    if (group == kMain) return info.name;
    // "Software/Pembrask/BLAST" with "Probes per Search" becomes "BLAST/Probes per Search".
    return group.substr(group.rfind('/') + 1) + "/" + info.name;
}

// A linear scan that rebuilds each row's key. The match is exact and case-sensitive, so
// "specificity/probe pos" finds nothing and returns null.
const SettingInfo* FindSetting(const std::string& key) {
    for (const SettingInfo& info : SettingsTable()) {
        if (SettingKey(info) == key) return &info;
    }
    return nullptr;
}

// Both bounds are inclusive: "Probe Pos" allows 0 through 99 but refuses 100.
bool IsAllowed(const SettingInfo& info, int32_t value) {
    return value >= info.minimum && value <= info.maximum;
}

// With no choices any text passes. For Cluster, only "" and "slurm" pass.
bool IsAllowed(const SettingInfo& info, const std::string& text) {
    return info.choices.empty() ||
           std::find(info.choices.begin(), info.choices.end(), text) != info.choices.end();
}

// Integers read "from 0 to 100000; 0 is Automatic" for "Probes per Search". Texts list their
// choices, joining the last with " or ", e.g. "empty or 'slurm'". With no choices, or for a
// switch, the result is empty.
std::string AllowedValues(const SettingInfo& info) {
    if (info.kind == SettingKind::Integer) {
        std::string allowed =
            "from " + std::to_string(info.minimum) + " to " + std::to_string(info.maximum);
        if (info.dialog.zeroMeans) allowed += std::string("; 0 is ") + info.dialog.zeroMeans;
        return allowed;
    }
    std::string allowed;
    for (size_t i = 0; i < info.choices.size(); ++i) {
        // For three choices a, b and c this gives "'a', 'b' or 'c'". The separator before the last
        // one is " or ", the others ", ".
        if (i > 0) allowed += i + 1 == info.choices.size() ? " or " : ", ";
        allowed += info.choices[i].empty() ? "empty" : "'" + info.choices[i] + "'";
    }
    return allowed;
}

}  // namespace pembrask
