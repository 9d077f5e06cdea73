#include "settings/RunSettings.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace pembrask {

namespace {

constexpr const char* kMain = "Software/Pembrask";
constexpr const char* kSpecificity = "Software/Pembrask/Specificity";
constexpr const char* kEfficiency = "Software/Pembrask/Efficiency";
constexpr const char* kBlast = "Software/Pembrask/BLAST";

SettingInfo Row(const char* group, const char* name, SettingKind kind) {
    SettingInfo info{};
    info.group = group;
    info.name = name;
    info.kind = kind;
    info.textDefault = "";
    return info;
}

SettingInfo Text(const char* group, const char* name, std::string RunSettings::*field,
                 const char* def, std::vector<std::string> choices = {}) {
    SettingInfo info = Row(group, name, SettingKind::Text);
    info.text = field;
    info.textDefault = def;
    info.choices = std::move(choices);
    return info;
}

// An integer setting with the values a run can use.
SettingInfo Integer(const char* group, const char* name, int32_t RunSettings::*field, int32_t def,
                    int32_t minimum = INT32_MIN, int32_t maximum = INT32_MAX) {
    SettingInfo info = Row(group, name, SettingKind::Integer);
    info.integer = field;
    info.integerDefault = def;
    info.minimum = minimum;
    info.maximum = maximum;
    return info;
}

SettingInfo Switch(const char* group, const char* name, bool RunSettings::*field, bool def) {
    SettingInfo info = Row(group, name, SettingKind::Switch);
    info.flag = field;
    info.switchDefault = def;
    return info;
}

}  // namespace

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

std::string NotAllowedMessage(const SettingInfo& info, const std::string& value,
                              const std::string& name) {
    return "'" + value + "' is not allowed for '" + name + "' (" + AllowedValues(info) + ")";
}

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

// A strand is 0 (all), 1 (plus / plus) or 2 (minus / minus): with any other value no alignment
// would qualify, and every probe would pass or fail unjudged. The rule numbers are
// percentages, 0 to 100; a "Probe Pos" stays below 100, since the rules divide by the length
// of the probe left before it.
const std::vector<SettingInfo>& SettingsTable() {
    static const std::vector<SettingInfo> table = {
        Text(kMain, "Input Filename", &RunSettings::InputFilename, "Example/N315_Example.txt")
            .Caption("Array Designer Output File"),
        Text(kMain, "Output Filename", &RunSettings::OutputFilename, "Outputs/OutputPassed.txt")
            .Caption("Passed Probe Output File")
            .ShapesResults(),
        Text(kMain, "Failed Filename", &RunSettings::FailedFilename, "Outputs/OutputFailed.txt")
            .Caption("Failed Gene Output File")
            .ShapesResults(),
        Switch(kMain, "Summary", &RunSettings::Summary, false).Caption("Add Hit Summary to Output")
            .ShapesResults(),
        Integer(kSpecificity, "5' End Matches", &RunSettings::FiveEndMatches, 79, 0, 100)
            .Caption("Percent Matches Allowed (5'-end)")
            .Tunable(),
        Integer(kSpecificity, "Probe Pos", &RunSettings::SpecProbePos, 33, 0, 99)
            .Caption("Percent Position on Probe of Region Separation (defined from 3'-end)")
            .Tunable(),
        Integer(kSpecificity, "3' End Matches", &RunSettings::ThreeEndMatches, 53, 0, 100)
            .Caption("Percent Matches Allowed 3' Region")
            .Tunable(),
        Integer(kSpecificity, "Longest Contig Match", &RunSettings::LongestContigMatch, 30, 0,
                100)
            .Caption("Percent Longest Contiguous Match")
            .Tunable(),
        Integer(kSpecificity, "Strand", &RunSettings::SpecStrand, 1, 0, 2)
            .Caption("Strand Value (Specificity): 0 All, 1 Plus / Plus, 2 Minus / Minus")
            .ShapesResults(),
        Integer(kEfficiency, "Total Mismatches", &RunSettings::TotalMismatches, 67, 0, 100)
            .Caption("Percent Total Mismatches Allowed")
            .Tunable(),
        Integer(kEfficiency, "Probe Pos", &RunSettings::EffProbePos, 50, 0, 99)
            .Caption("Percent Position on Probe of the Last Allowed Mismatch (3' end)")
            .Tunable(),
        Integer(kEfficiency, "Probe Pos Mismatches", &RunSettings::ProbePosMismatches, 0, 0, 100)
            .Caption("Percent Mismatches Allowed in this Region")
            .Tunable(),
        Integer(kEfficiency, "Strand", &RunSettings::EffStrand, 1, 0, 2)
            .Caption("Strand Value (Efficiency): 0 All, 1 Plus / Plus, 2 Minus / Minus")
            .ShapesResults(),
        Text(kBlast, "BLAST Location", &RunSettings::BlastLocation, "BLAST/blastall")
            .Caption("Blast Location"),
        Text(kBlast, "BLAST Data Lib", &RunSettings::BlastDataLib, "db/N315")
            .Caption("Blast Database")
            .ShapesResults(),
        Switch(kBlast, "Get All Probes", &RunSettings::GetAllProbes, true)
            .Caption("Find All Possible Probes")
            .ShapesResults(),
        Switch(kBlast, "Dual Processor", &RunSettings::DualProcessor, false)
            .Caption("Dual Processor"),
        Switch(kBlast, "First Hit Must Be The Gene", &RunSettings::FirstHitMustBeGene, true)
            .Caption("First Hit Must Be The Gene")
            .ShapesResults(),
        // One probe per blastall call is the original search; more probes share one start-up.
        Integer(kBlast, "Probes per Search", &RunSettings::ProbesPerSearch, 500, 1, 100000)
            .Caption("Probes per Search"),
        Integer(kBlast, "Concurrent Searches", &RunSettings::ConcurrentSearches, 3, 1, 1000)
            .Caption("Concurrent Searches"),
        // Empty: searches run on this machine. A name that is not known would silently run
        // them here, so only the known ones are taken.
        Text(kBlast, "Cluster", &RunSettings::Cluster, "", {"", "slurm"}).Caption("Cluster"),
        Text(kBlast, "Cluster Options", &RunSettings::ClusterOptions, "")
            .Caption("Cluster Options"),
    };
    return table;
}

const SettingInfo& SettingOf(std::string RunSettings::*text) {
    for (const SettingInfo& info : SettingsTable()) {
        if (info.kind == SettingKind::Text && info.text == text) return info;
    }
    throw std::logic_error("a text field without a setting");
}

const SettingInfo& SettingOf(int32_t RunSettings::*integer) {
    for (const SettingInfo& info : SettingsTable()) {
        if (info.kind == SettingKind::Integer && info.integer == integer) return info;
    }
    throw std::logic_error("an integer field without a setting");
}

const SettingInfo& SettingOf(bool RunSettings::*flag) {
    for (const SettingInfo& info : SettingsTable()) {
        if (info.kind == SettingKind::Switch && info.flag == flag) return info;
    }
    throw std::logic_error("a switch without a setting");
}

std::vector<const SettingInfo*> TunableSettings() {
    std::vector<const SettingInfo*> rows;
    for (const SettingInfo& info : SettingsTable()) {
        if (info.tunable) rows.push_back(&info);
    }
    return rows;
}

const std::vector<const char*>& SettingsGroups() {
    static const std::vector<const char*> groups = {kMain, kSpecificity, kEfficiency, kBlast};
    return groups;
}

RunSettings DefaultSettings() {
    RunSettings settings;
    for (const SettingInfo& info : SettingsTable()) AssignDefault(settings, info);
    return settings;
}

std::string SettingKey(const SettingInfo& info) {
    std::string group = info.group;
    if (group == kMain) return info.name;
    return group.substr(group.rfind('/') + 1) + "/" + info.name;
}

const SettingInfo* FindSetting(const std::string& key) {
    for (const SettingInfo& info : SettingsTable()) {
        if (SettingKey(info) == key) return &info;
    }
    return nullptr;
}

bool IsAllowed(const SettingInfo& info, int32_t value) {
    return value >= info.minimum && value <= info.maximum;
}

bool IsAllowed(const SettingInfo& info, const std::string& text) {
    return info.choices.empty() ||
           std::find(info.choices.begin(), info.choices.end(), text) != info.choices.end();
}

std::string AllowedValues(const SettingInfo& info) {
    if (info.kind == SettingKind::Integer) {
        return "from " + std::to_string(info.minimum) + " to " + std::to_string(info.maximum);
    }
    std::string allowed;
    for (size_t i = 0; i < info.choices.size(); ++i) {
        if (i > 0) allowed += i + 1 == info.choices.size() ? " or " : ", ";
        allowed += info.choices[i].empty() ? "empty" : "'" + info.choices[i] + "'";
    }
    return allowed;
}

}  // namespace pembrask
