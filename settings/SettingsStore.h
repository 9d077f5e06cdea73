#pragma once

// The settings store: QSettings in INI format, the user's own or a file given by hand, and
// the walk of the settings table that loads from it and saves to it.

#include <memory>
#include <string>
#include <vector>

class QSettings;

namespace pembrask {

struct RunSettings;

// The user's own store: QSettings in INI format in the configuration folder
// (honours XDG_CONFIG_HOME). A line that Qt would deserialise as a binary value (see
// DefuseSettingsText in IniDamageScreen.h) is taken out of the file first, and reported by
// LoadSettings.
std::unique_ptr<QSettings> OpenUserSettingsStore();

// An INI file in the store's format, for tests and `--config FILE`. The file itself is never
// changed: when it holds a line that Qt would deserialise as a binary value, the settings are
// read from a copy without it (kept as long as the QSettings), and LoadSettings and
// LoadSettingsFile report the line.
std::unique_ptr<QSettings> OpenSettingsFile(const std::string& path);

// The settings file of a workspace: this name in the folder a program starts in. Where there
// is one, it takes the place of the user's store (pembrask-cli's --config goes before it).
constexpr const char* kWorkspaceSettingsFile = "pembrask.ini";

// What `init` writes as a workspace's settings file: comments that say what it is, and no
// setting, so that every setting has its default until one is changed.
std::string NewWorkspaceSettingsText();

// Why the store's file could not be read as settings at all, so that every setting takes its
// default: it is a folder, it cannot be read, or it is no text ("\"/h/.config/Pembrask/
// Pembrask.ini\" cannot be read as settings (it is a folder); every setting takes its
// default"). Empty for a store that could be read, or whose file does not exist yet.
// LoadSettings reports it first among its messages; LoadSettingsFile throws it.
std::string StoreProblem(const QSettings& store);

// Loads every setting: a stored value replaces the default, an absent one gives the default.
// A value is found in the store's layout ([Software/Pembrask/BLAST] "BLAST Data Lib") or,
// when absent there, written plainly as LoadSettingsFile reads it ([BLAST] "BLAST Data Lib").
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

// Stores every setting that differs from its default and deletes every one that does not,
// also any written plainly.
// "Summary" is stored only while it is on. Throws Error("Failed to set data for '...'") when
// the store cannot be written.
void SaveSettings(const RunSettings& settings, QSettings& store);

}  // namespace pembrask
