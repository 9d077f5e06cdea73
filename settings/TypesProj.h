#pragma once

// The run parameters, their defaults and their store.
//
// Every run reads one RunSettings. The store keeps only the values that differ from their
// defaults, in an INI file of the user's configuration folder, grouped as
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

class QSettings;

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
    int32_t EffProbePos = 0;         // "Probe Pos"
    int32_t ProbePosMismatches = 0;  // "Probe Pos Mismatches"
    int32_t EffStrand = 0;           // "Strand"

    // Software/Pembrask/BLAST
    std::string BlastLocation;       // "BLAST Location": path of blastall
    std::string BlastDataLib;        // "BLAST Data Lib": path of the database
    bool GetAllProbes = false;       // "Get All Probes": keep trying a gene after a pass
    bool DualProcessor = false;      // "Dual Processor": ask blastall for two threads
    int32_t ProbesPerSearch = 0;     // "Probes per Search": probes one blastall call carries
    int32_t ConcurrentSearches = 0;  // "Concurrent Searches": searches alive at once
    std::string Cluster;             // "Cluster": "" this machine, "slurm" SLURM jobs
    std::string ClusterOptions;      // "Cluster Options": extra words for the scheduler

    bool operator==(const RunSettings& other) const;
    bool operator!=(const RunSettings& other) const { return !(*this == other); }
};

enum class SettingKind { Text, Integer, Switch };

// One row of the settings table: where a setting is stored, its kind and its default.
struct SettingInfo {
    const char* group;  // "Software/Pembrask/Specificity"
    const char* name;   // "Probe Pos"
    SettingKind kind;
    std::string RunSettings::*text;
    int32_t RunSettings::*integer;
    bool RunSettings::*flag;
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

    SettingInfo& Caption(const char* text) {
        caption = text;
        return *this;
    }
};

// The row of the setting stored in a text field: its caption for messages, say.
const SettingInfo& SettingOf(std::string RunSettings::*text);

// The twenty-one settings in load order: the seventeen files, rule numbers and switches of a
// run, then the four that say how its searches are run.
const std::vector<SettingInfo>& SettingsTable();

// The groups in the order they are loaded and stored.
const std::vector<const char*>& SettingsGroups();

RunSettings DefaultSettings();

// The user's own store: QSettings in INI format in the configuration folder
// (honours XDG_CONFIG_HOME). A line that Qt would deserialise as a binary value (see
// DefuseSettingsText) is taken out of the file first, and reported by LoadSettings.
std::unique_ptr<QSettings> OpenUserSettingsStore();

// An INI file in the store's format, for tests and `--config FILE`. The file itself is never
// changed: when it holds a line that Qt would deserialise as a binary value, the settings are
// read from a copy without it (kept as long as the QSettings), and LoadSettings and
// LoadSettingsFile report the line.
std::unique_ptr<QSettings> OpenSettingsFile(const std::string& path);

// Qt reads an INI value written "@Variant(...)" (and "@DateTime(...)", "@Rect(...)" and the
// like) by deserialising it, with QDataStream trusting the lengths it finds: a damaged file
// could make it ask for gigabytes. No setting is ever stored that way (Qt writes a text that
// starts with '@' as "@@"), so a line whose value, or an element of it, starts with "@Name("
// for any Name but String and ByteArray is damage. Returns the text without those lines,
// and adds the key of each (as the line names it) to damagedKeys.
std::string DefuseSettingsText(const std::string& text, std::vector<std::string>& damagedKeys);

// Loads every setting: a stored value replaces the default, an absent one gives the default.
// A stored integer or switch that is not a decimal integer is reported as
// "Invalid data type for '<name>'" (one out of 32-bit range as "Failed to get data for
// '<name>'"), and one that a run cannot use as "'<value>' is not allowed for '<name>' (<the
// allowed values>)"; that setting keeps its default and the load goes on. Returns those
// messages.
std::vector<std::string> LoadSettings(RunSettings& settings, QSettings& store);

// Loads every setting from an INI file written by hand (`--config FILE`): laid out as the
// store is, or plainly with the keys of ApplySettingOverride ("Input Filename" at the top,
// [BLAST] "BLAST Data Lib", [Specificity] "Probe Pos"). Keys it does not know are listed in
// unknownKeys. Returns the messages of LoadSettings; throws Error when the file holds none of
// the settings, which would otherwise silently run on the defaults.
std::vector<std::string> LoadSettingsFile(RunSettings& settings, QSettings& file,
                                          std::vector<std::string>& unknownKeys);

// Stores every setting that differs from its default and deletes every one that does not.
// "Summary" is stored only while it is on. Throws Error("Failed to set data for '...'") when
// the store cannot be written.
void SaveSettings(const RunSettings& settings, QSettings& store);

// Sets one setting from "KEY=VALUE", KEY being the value name for the first group and
// "Group/Value name" for the others ("Specificity/Probe Pos=40", "Summary=1").
// A value that is not an integer where one is needed, or that a run cannot use, is refused.
// Returns an empty string on success, else the reason.
std::string ApplySettingOverride(RunSettings& settings, const std::string& assignment);

// The key by which ApplySettingOverride and messages name a setting.
std::string SettingKey(const SettingInfo& info);

// The row whose key (as SettingKey gives it) is `key`, or null.
const SettingInfo* FindSetting(const std::string& key);

// Whether a run can use the value: within the setting's range, among its choices.
bool IsAllowed(const SettingInfo& info, int32_t value);
bool IsAllowed(const SettingInfo& info, const std::string& text);

// The values a run can use, for messages: "from 1 to 100000", "empty or 'slurm'".
std::string AllowedValues(const SettingInfo& info);

// Reads a whole signed 32-bit decimal integer, optional sign, nothing else.
// Returns false when the text is not one.
bool ParseInt32(const std::string& text, int32_t& value);

}  // namespace pembrask
