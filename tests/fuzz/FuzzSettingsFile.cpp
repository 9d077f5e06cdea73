// Loading the settings from an INI file of arbitrary bytes. Whatever loads must be a value a
// run can use, and must store and load back to the same settings without a complaint.
// QSettings keeps parsed files in a process-wide cache that trusts a file's size and time: each
// file is given a time of its own before it is opened, so that it is parsed afresh. (Files of
// new names would grow that cache.) Each input ends by opening both files empty, which drops
// them from the cache: an input that leaves more blocks allocated than it found makes
// libFuzzer scan the whole heap for leaks, and that scan cost nine in ten executions.

#include <fcntl.h>
#include <sys/stat.h>

#include <QSettings>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "settings/RunSettings.h"
#include "settings/SettingsStore.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace pembrask;
using namespace pembrask::fuzz;

namespace {

void CheckAllowed(const RunSettings& settings) {
    for (const SettingInfo& info : SettingsTable()) {
        switch (info.kind) {
            case SettingKind::Text:
                FUZZ_CHECK(IsAllowed(info, settings.*info.text),
                           std::string("a value a run cannot use loaded for ") + info.name);
                break;
            case SettingKind::Integer:
                FUZZ_CHECK(IsAllowed(info, settings.*info.integer),
                           std::string("a value a run cannot use loaded for ") + info.name);
                break;
            case SettingKind::Switch:
                break;
        }
    }
}

// Gives the file, when there is one, a modification time no earlier file had.
void Retime(const std::string& path) {
    static int64_t seconds = 1000000000;
    const struct timespec times[2] = {{++seconds, 0}, {seconds, 0}};
    FUZZ_CHECK(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 || errno == ENOENT,
               "utimensat " + path);
}

// Leaves the file empty and opens it: QSettings forgets an empty file when its store goes,
// and with it everything it kept of the file's earlier text.
void Forget(const std::string& path) {
    WriteWholeFile(path, "");
    Retime(path);
    QSettings(QString::fromStdString(path), QSettings::IniFormat);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFolder folder;
    static const std::string input = folder / "input.ini", stored = folder / "stored.ini";
    WriteWholeFile(input, AsText(data, size));
    Retime(input);
    std::remove(stored.c_str());

    RunSettings settings;  // zeroed, as at program start
    std::vector<std::string> errors;
    std::string mendedCopy;  // a file with damaged lines is read from a copy without them
    {
        auto store = OpenSettingsFile(input);
        errors = LoadSettings(settings, *store);
        if (store->fileName().toStdString() != input) mendedCopy = store->fileName().toStdString();
    }
    for (const std::string& error : errors) FUZZ_CHECK(!error.empty(), "an empty message");
    CheckAllowed(settings);

    RunSettings reloaded;
    {
        auto store = OpenSettingsFile(stored);
        SaveSettings(settings, *store);
    }
    Retime(stored);
    {
        auto store = OpenSettingsFile(stored);
        const std::vector<std::string> again = LoadSettings(reloaded, *store);
        FUZZ_CHECK(again.empty(), "stored settings load with a complaint: " + again.front());
    }
    for (const SettingInfo& info : SettingsTable()) {
        if (info.kind != SettingKind::Text) continue;
        FUZZ_CHECK(settings.*info.text == reloaded.*info.text,
                   std::string("the text of ") + info.name + " changed from \"" +
                       settings.*info.text + "\" to \"" + reloaded.*info.text + "\"");
    }
    FUZZ_CHECK(settings == reloaded, "stored settings load back as other settings");
    Forget(input);
    Forget(stored);
    if (!mendedCopy.empty()) {
        Forget(mendedCopy);
        std::remove(mendedCopy.c_str());
    }
    return 0;
}
