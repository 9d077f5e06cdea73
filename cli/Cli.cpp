/*
 * Dispatches pembrask-cli's command line and loads the settings a command works with. RunCli
 * handles the bare, help and version cases, finds the named command in the Commands table, and
 * takes the options every command shares into CommonOptions. It passes all other arguments on to
 * the command's run function and turns any exception that function throws into a one-line message
 * with exit status 1. Commands then call LoadCommandSettings, which reads one source (the --config
 * file, else pembrask.ini in the current folder, else the user's store), reports damaged values,
 * and applies each --set on top in order.
 */
#include "cli/Cli.h"

#include <sys/stat.h>

#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <ostream>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "settings/SettingOverride.h"
#include "settings/SettingsStore.h"

namespace pembrask::cli {

// The commands. Adding one: define `const Command kNameCommand` in cli/NameCommand.cpp,
// declare it here and list it below.
extern const Command kCheckCommand;
extern const Command kExplainCommand;
extern const Command kInitCommand;
extern const Command kMakeDbCommand;
extern const Command kRejudgeCommand;
extern const Command kRunCommand;

// Built once, on the first call; its order is both the listing order of the overview help and the
// search order of FindCommand.
const std::vector<const Command*>& Commands() {
    static const std::vector<const Command*> commands = {
        &kCheckCommand, &kExplainCommand, &kInitCommand, &kMakeDbCommand, &kRejudgeCommand, &kRunCommand,
    };
    return commands;
}

namespace {

// Printed after each command's own help and at the end of the overview, so the shared options are
// described in one place.
constexpr const char* kCommonHelp =
    "Options of every command:\n"
    "  --config FILE      read the settings from FILE, an INI file (see Settings in\n"
    "                     'pembrask-cli --help', and examples/pembrask.ini), instead of the\n"
    "                     workspace's file or the user's store; a file with none of them is\n"
    "                     an error. Without it the settings come from pembrask.ini in the\n"
    "                     current folder (a workspace, as 'init' makes one) where there is\n"
    "                     one, else from the user's settings store (the window's)\n"
    "  --set KEY=VALUE    change one setting for this command only; may be repeated.\n"
    "                     KEY is the value name for the first group and Group/Name for the\n"
    "                     others: --set 'Specificity/Probe Pos=40', --set 'Efficiency/Strand=0',\n"
    "                     --set 'BLAST/BLAST Data Lib=db/COL', --set 'Summary=1'\n"
    "  --quiet            leave out the line that says where the settings came from\n"
    "  -h, --help         show the help of the command\n";

// Every setting, from the settings table: its key for --set (and for a --config file: the name
// after the group, in the group's section), its default, its range, and where the dialog shows
// it under what caption.
void PrintSettings(std::ostream& out) {
    out << "\nSettings (--set KEY=VALUE; in a --config file, NAME=VALUE in the section of its\n"
           "group, [General] for the first group; examples/pembrask.ini shows them all):\n";
    for (const SettingInfo& info : SettingsTable()) {
        std::string def;
        switch (info.kind) {
            case SettingKind::Text:
                // textDefault is a C string: a first character of NUL means an empty default,
                // which is printed as the word empty rather than as a pair of quotes.
                def = *info.textDefault ? std::string("\"") + info.textDefault + "\"" : "empty";
                break;
            case SettingKind::Integer:
                def = std::to_string(info.integerDefault);
                break;
            case SettingKind::Switch:
                def = info.switchDefault ? "1 (on)" : "0 (off)";
                break;
        }
        const std::string group = info.group;
        const size_t slash = group.rfind('/');
        // A setting whose key is its bare name is in [General]; any other is in the section named
        // after the last part of its group. A group "A/B" gives "B"; a group without a slash gives
        // the whole group, since rfind's npos plus one wraps to 0.
        const std::string section =
            SettingKey(info) == info.name ? "General" : group.substr(slash + 1);
        out << "  " << SettingKey(info) << "\n      [" << section << "] default " << def;
        // A minimum of INT32_MIN marks an integer with no range, so no range is printed.
        if (info.kind == SettingKind::Integer && info.minimum != INT32_MIN) {
            out << ", from " << info.minimum << " to " << info.maximum;
        }
        if (!info.choices.empty()) {
            out << ", one of";
            for (const std::string& choice : info.choices) {
                out << " " << (choice.empty() ? "empty" : "\"" + choice + "\"");
            }
        }
        out << "; dialog: \"" << DialogText(info) << "\" on the " << PageName(info.dialog.page)
            << " tab";
        // What the dialog calls each value: the radio buttons from the minimum up, the items of
        // a drop-down list in the order of the choices.
        for (size_t i = 0; i < info.dialog.items.size(); ++i) {
            out << (i == 0 ? ": " : ", ");
            if (info.kind == SettingKind::Integer) {
                // Radio buttons stand for consecutive values: with minimum 0 and three items, this
                // prints 0, 1 and 2 beside the items' texts.
                out << info.minimum + static_cast<int32_t>(i);
            } else {
                // Each dialog item is paired with the choice at the same index; at() throws if
                // there are fewer choices than items.
                const std::string& choice = info.choices.at(i);
                out << (choice.empty() ? "empty" : "\"" + choice + "\"");
            }
            out << " " << info.dialog.items[i];
        }
        out << "\n";
    }
}

void PrintOverview(std::ostream& out) {
    out << "Usage: pembrask-cli COMMAND [ARGUMENTS] [--config FILE] [--set KEY=VALUE]...\n\n"
           "Checks candidate microarray probes with BLAST, without a window.\n\n"
           "Commands:\n";
    for (const Command* command : Commands()) {
        std::string name = command->name;
        // Pads each name to at least 12 characters and always leaves at least two blanks, so
        // summaries line up: "check" (5) is padded to 12 characters, and an 11-character name
        // grows to 13.
        name.resize(std::max<size_t>(name.size() + 2, 12), ' ');
        out << "  " << name << command->summary << "\n";
    }
    out << "\n" << kCommonHelp;
    PrintSettings(out);
    out << "\nRun 'pembrask-cli COMMAND --help' for a command's own help.\n";
}

const Command* FindCommand(const std::string& name) {
    for (const Command* command : Commands()) {
        if (name == command->name) return command;
    }
    return nullptr;
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE". Returns false
// when the argument is not that option.
bool TakeOption(const std::vector<std::string>& args, size_t& i, const std::string& name,
                std::string& value, bool& missing) {
    // On a match, i is left on the last argument consumed, so the caller's loop goes on after the
    // value.
    const std::string& arg = args[i];
    if (arg == name) {
        // A bare option at the end still returns true, with missing set, so the caller reports it
        // instead of handing it to the command.
        if (i + 1 >= args.size()) {
            missing = true;
            return true;
        }
        value = args[++i];
        return true;
    }
    // The "=" is part of the compared prefix, so "--settings" does not pass for "--set".
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

void PrintError(std::ostream& err, const std::string& message) {
    err << "pembrask-cli: " << message << "\n";
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // With no command at all, the overview goes to err with the usage status, as for any other
    // wrong command line.
    if (args.empty()) {
        PrintOverview(err);
        return kExitUsage;
    }
    // Only the first argument gives the general overview; --help after a command name gives that
    // command's help below.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintOverview(out);
        return kExitOk;
    }
    if (args[0] == "--version") {
        out << "pembrask-cli " << PEMBRASK_VERSION << "\n";
        return kExitOk;
    }
    const Command* command = FindCommand(args[0]);
    if (!command) {
        PrintError(err, "unknown command '" + args[0] + "' (see 'pembrask-cli --help')");
        return kExitUsage;
    }

    CommonOptions options;
    std::vector<std::string> rest;
    bool help = false;
    // Shared options may appear anywhere among the command's own arguments; everything not
    // recognised is kept in order in rest.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--") {
            // Everything after "--" is the command's, unread here.
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        std::string value;
        bool missing = false;
        if (TakeOption(args, i, "--config", value, missing)) {
            options.configFile = value;
        } else if (TakeOption(args, i, "--set", value, missing)) {
            options.overrides.push_back(value);
        } else if (args[i] == "--help" || args[i] == "-h") {
            help = true;
        } else if (args[i] == "--quiet") {
            options.quiet = true;
        } else {
            rest.push_back(args[i]);
        }
        // Checked after the dispatch: when missing is set, i was not advanced, so args[i] is still
        // the option's name.
        if (missing) {
            PrintError(err, args[i] + " needs a value (see 'pembrask-cli " +
                                std::string(command->name) + " --help')");
            return kExitUsage;
        }
    }
    // Help wins over everything else on the line: neither the settings nor the command's own
    // arguments are read.
    if (help) {
        out << command->help << "\n" << kCommonHelp;
        return kExitOk;
    }
    try {
        // A command that returns normally decides its own exit status; only exceptions that escape
        // it are turned into status 1 here.
        return command->run(options, rest, out, err);
    } catch (const std::exception& e) {
        // What a command did not foresee still ends in a message, never in an abort.
        PrintError(err, command->name + std::string(": ") + e.what());
        return kExitFailure;
    }
}

int LoadCommandSettings(const CommonOptions& options, RunSettings& settings, std::ostream& err,
                        std::string* source) {
    std::unique_ptr<QSettings> store;
    std::vector<std::string> problems;
    std::string from;
    struct stat workspace {};
    // The --config file takes precedence over a workspace file; a workspace is recognised only by
    // stat succeeding on the file in the current folder.
    if (options.configFile.empty() && ::stat(kWorkspaceSettingsFile, &workspace) == 0) {
        // A workspace: its file, read as the window reads it.
        store = OpenSettingsFile(kWorkspaceSettingsFile);
        problems = LoadSettings(settings, *store);
        from = FullPath(kWorkspaceSettingsFile) + " (this workspace's)";
    } else if (options.configFile.empty()) {
        store = OpenUserSettingsStore();
        problems = LoadSettings(settings, *store);
        from = store->fileName().toStdString() + " (your settings store)";
    } else {
        from = FullPath(options.configFile) + " (--config)";
        // A missing file would read as an empty store, that is as the defaults, and the
        // user would never learn that the file was not used.
        std::string text;
        std::string error;
        // The contents are not used; the read only proves that the file exists and can be read,
        // and yields a readable message when it cannot.
        if (!ReadWholeFile(options.configFile, text, error)) {
            PrintError(err, error);
            return kExitFailure;
        }
        store = OpenSettingsFile(options.configFile);
        // Only a format error is caught here; values that load but cannot be used are collected in
        // problems below.
        if (store->status() == QSettings::FormatError) {
            PrintError(err, store->fileName().toStdString() + " is not a valid INI file");
            return kExitFailure;
        }
        std::vector<std::string> unknown;
        try {
            // Keys that name no setting are collected and only warned about, whereas an Error
            // thrown while loading ends the command.
            problems = LoadSettingsFile(settings, *store, unknown);
        } catch (const Error& e) {
            PrintError(err, e.what());
            return kExitFailure;
        }
        for (const std::string& key : unknown) {
            PrintError(err, "warning: " + store->fileName().toStdString() + ": '" + key +
                                "' is not a setting and is ignored (see pembrask-cli --help)");
        }
        // A file named for this command is held to what --set is held to: a value that
        // cannot be used stops the command rather than running it on a default.
        if (!problems.empty()) {
            for (const std::string& message : problems) {
                PrintError(err, message + " in " + store->fileName().toStdString());
            }
            return kExitUsage;
        }
    }
    // The message for a store that cannot be read at all is printed as it stands; every other
    // problem names the file and says the default was used.
    const std::string unreadable = StoreProblem(*store);
    for (const std::string& message : problems) {
        if (message == unreadable) {
            PrintError(err, "warning: " + message);
            continue;
        }
        PrintError(err, "warning: " + message + " in " + store->fileName().toStdString() +
                            "; its default is used");
    }
    // Applied in order, so a later --set of the same key wins; the first one that fails ends the
    // command with the usage status.
    for (const std::string& assignment : options.overrides) {
        const std::string problem = ApplySettingOverride(settings, assignment);
        if (!problem.empty()) {
            PrintError(err, "--set: " + problem);
            return kExitUsage;
        }
    }
    if (!options.overrides.empty()) {
        // Two --set options, for example, add ", with 2 --sets" to the source line.
        from += ", with " + std::to_string(options.overrides.size()) +
                (options.overrides.size() == 1 ? " --set" : " --sets");
    }
    // Written to err, so out carries only the command's own output.
    if (!options.quiet) err << "pembrask-cli: settings from " << from << "\n";
    if (source) *source = from;
    return kExitOk;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    // A directory opens but cannot be read: that is reported as well.
    if (ReadFileBytes(path, text)) return true;
    // StreamProblem gives a reason when there is one, such as the path being a directory;
    // otherwise the message is built from errno.
    if (const std::string why = StreamProblem(path); !why.empty()) {
        error = "Cannot open file \"" + FullPath(path) + "\": " + why + ".";
        return false;
    }
    error = DisplayMessage(CannotOpenFile(path, errno).what());
    return false;
}

}  // namespace pembrask::cli
