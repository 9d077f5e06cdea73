/*
 * Tests for loading and saving RunSettings in INI files: the user's store, --config files and a
 * workspace's file, plus "Group/Key=value" overrides and the full stop of shown messages. The
 * fixture gives each test a fresh temporary folder holding pembrask.ini. Load and Save open that
 * file anew through OpenSettingsFile and hand it to LoadSettings or SaveSettings. StoredKeys and
 * Stored read the same file back with a plain QSettings, so checks see what lies on disk rather
 * than what the code under test reports. Tests of the user's own store first point Qt's user scope
 * at the fixture folder with UseUserStoreIn, then open it through OpenUserSettingsStore.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/Errors.h"
#include "settings/IniDamageScreen.h"
#include "settings/RunSettings.h"
#include "settings/SettingOverride.h"
#include "settings/SettingsStore.h"

using namespace pembrask;

namespace {

// Each test gets its own dir_, so nothing one test writes is seen by the next, and every helper
// works on the single file named by Path.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The user's own store is folder/Pembrask/Pembrask.ini from here on. Qt takes the folder
    // from XDG_CONFIG_HOME only once in a process, so tests name it this way.
    static void UseUserStoreIn(const QString& folder) {
        // The path is set for the whole process, so every test that opens the user store calls
        // this first, before OpenUserSettingsStore.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }

    // The file does not exist until a Save or WriteIni, so a Load before either reads an absent
    // file.
    std::string Path() const {
        return (dir_.path() + QStringLiteral("/pembrask.ini")).toStdString();
    }

    // Starting from a default-constructed RunSettings means every default a test expects must come
    // from LoadSettings itself, not from the object. Messages are handed back only when errors is
    // non-null, and they replace what the vector held before.
    RunSettings Load(std::vector<std::string>* errors = nullptr) {
        RunSettings settings;  // zeroed, as at program start
        auto store = OpenSettingsFile(Path());
        auto messages = LoadSettings(settings, *store);
        if (errors) *errors = messages;
        return settings;
    }

    // The store object lives only until the function returns, so each Save is a separate open of
    // the file on disk.
    void Save(const RunSettings& settings) {
        auto store = OpenSettingsFile(Path());
        SaveSettings(settings, *store);
    }

    // Keys come back with '/' between groups, e.g. "Software/Pembrask/Efficiency/Total
    // Mismatches", whatever separator the file itself uses.
    QStringList StoredKeys() {
        QSettings store(QString::fromStdString(Path()), QSettings::IniFormat);
        return store.allKeys();
    }

    // A key that is not stored gives an empty QString, which a test cannot tell apart from a
    // stored empty value.
    QString Stored(const char* key) {
        QSettings store(QString::fromStdString(Path()), QSettings::IniFormat);
        return store.value(QString::fromLatin1(key)).toString();
    }

    // Replaces the whole file with the text as given, so tests can write Qt's own escaped form
    // (%20 for a blank, a backslash between groups) or plain hand-written sections.
    void WriteIni(const std::string& text) { std::ofstream(Path()) << text; }

    QTemporaryDir dir_;
};

// Each default is checked by name, so a changed default fails on its own line; the last check ties
// all of them to DefaultSettings.
TEST_F(SettingsStoreTest, EmptyStoreGivesTheDefaults) {
    std::vector<std::string> errors;
    RunSettings s = Load(&errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(s.InputFilename, "Example/N315_Example.txt");
    EXPECT_EQ(s.OutputFilename, "Outputs/OutputPassed.txt");
    EXPECT_EQ(s.FailedFilename, "Outputs/OutputFailed.txt");
    EXPECT_FALSE(s.Summary);
    EXPECT_EQ(s.FiveEndMatches, 79);
    EXPECT_EQ(s.SpecProbePos, 33);
    EXPECT_EQ(s.ThreeEndMatches, 53);
    EXPECT_EQ(s.LongestContigMatch, 30);
    EXPECT_EQ(s.SpecStrand, 1);
    EXPECT_EQ(s.TotalMismatches, 67);
    EXPECT_EQ(s.SensitivityProbePos, 50);
    EXPECT_EQ(s.ProbePosMismatches, 0);
    EXPECT_EQ(s.SensitivityStrand, 1);
    EXPECT_EQ(s.BlastLocation, "BLAST/blastall");
    EXPECT_EQ(s.BlastDataLib, "db/N315");
    EXPECT_TRUE(s.FindAllProbes);
    EXPECT_FALSE(s.DualProcessor);
    EXPECT_EQ(s.ProbesPerSearch, 0);
    EXPECT_EQ(s.ConcurrentSearches, 3);
    EXPECT_EQ(s.Cluster, "");
    EXPECT_EQ(s.ClusterOptions, "");
    EXPECT_EQ(s, DefaultSettings());
}

// Values at their limits (0, 99, 100, 1, an empty path), a path holding a blank and a comma, and a
// cluster option with commas must all come back as written, with no message.
TEST_F(SettingsStoreTest, EverySettingSurvivesARoundTrip) {
    RunSettings s = DefaultSettings();
    s.InputFilename = "my probes/table, v2.txt";
    s.OutputFilename = "out/passed.txt";
    s.FailedFilename = "";
    s.Summary = true;
    s.FiveEndMatches = 0;
    s.SpecProbePos = 99;
    s.ThreeEndMatches = 100;
    s.LongestContigMatch = 1;
    s.SpecStrand = 0;
    s.TotalMismatches = 70;
    s.SensitivityProbePos = 45;
    s.ProbePosMismatches = 3;
    s.SensitivityStrand = 2;
    s.BlastLocation = "/opt/blast dir/blastall";
    s.BlastDataLib = "db/COL";
    s.FindAllProbes = false;
    s.DualProcessor = true;
    s.ProbesPerSearch = 100000;
    s.ConcurrentSearches = 1;
    s.Cluster = "slurm";
    s.ClusterOptions = "--partition=short --exclude=n1,n2 --mem=2G";
    Save(s);
    std::vector<std::string> errors;
    EXPECT_EQ(Load(&errors), s);
    EXPECT_TRUE(errors.empty());
}

// A save rewrites the store: a key written earlier goes once its value is back at the default, so
// the file holds only what differs. With 67 the default for Total Mismatches, 70 leaves one key
// and 67 none.
TEST_F(SettingsStoreTest, OnlyValuesThatDifferFromTheirDefaultAreStored) {
    RunSettings s = DefaultSettings();
    Save(s);
    EXPECT_TRUE(StoredKeys().isEmpty()) << StoredKeys().join(QStringLiteral(",")).toStdString();

    s.TotalMismatches = 70;
    Save(s);
    EXPECT_EQ(StoredKeys(),
              QStringList{QStringLiteral("Software/Pembrask/Efficiency/Total Mismatches")});
    EXPECT_EQ(Stored("Software/Pembrask/Efficiency/Total Mismatches"), QStringLiteral("70"));

    s.TotalMismatches = 67;  // back to the default: the value goes
    Save(s);
    EXPECT_TRUE(StoredKeys().isEmpty());
}

// Captureless lambdas convert to the function pointer in Case. Each case starts from the defaults,
// so exactly one key under Software/Pembrask/BLAST is expected, and the save of the defaults at
// the end clears it before the next case.
TEST_F(SettingsStoreTest, HowSearchesRunIsStoredOnlyWhenNotTheDefault) {
    struct Case {
        void (*change)(RunSettings&);
        const char* key;
        const char* stored;
    };
    const Case cases[] = {
        {[](RunSettings& s) { s.ProbesPerSearch = 50; }, "Probes per Search", "50"},
        {[](RunSettings& s) { s.ConcurrentSearches = 8; }, "Concurrent Searches", "8"},
        {[](RunSettings& s) { s.Cluster = "slurm"; }, "Cluster", "slurm"},
        {[](RunSettings& s) { s.ClusterOptions = "--partition=short --time=10"; },
         "Cluster Options", "--partition=short --time=10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        RunSettings s = DefaultSettings();
        c.change(s);
        Save(s);
        const QString key = QStringLiteral("Software/Pembrask/BLAST/") + QString::fromLatin1(c.key);
        EXPECT_EQ(StoredKeys(), QStringList{key});
        EXPECT_EQ(Stored(key.toLatin1().constData()), QString::fromLatin1(c.stored));
        EXPECT_EQ(Load(), s);
        Save(DefaultSettings());
        EXPECT_TRUE(StoredKeys().isEmpty());
    }
}

// Paths are compared with their case, so a path that differs only in case from the default is
// written. Switches are stored as "0" and "1".
TEST_F(SettingsStoreTest, SwitchesAndCaseOfPaths) {
    RunSettings s = DefaultSettings();
    s.OutputFilename = "outputs/outputpassed.txt";  // differs only in case: still stored
    s.FindAllProbes = false;
    s.DualProcessor = true;
    s.Summary = true;
    Save(s);
    EXPECT_EQ(Stored("Software/Pembrask/Output Filename"),
              QStringLiteral("outputs/outputpassed.txt"));
    EXPECT_EQ(Stored("Software/Pembrask/BLAST/Get All Probes"), QStringLiteral("0"));
    EXPECT_EQ(Stored("Software/Pembrask/BLAST/Dual Processor"), QStringLiteral("1"));
    EXPECT_EQ(Stored("Software/Pembrask/Summary"), QStringLiteral("1"));

    s = DefaultSettings();
    Save(s);
    EXPECT_TRUE(StoredKeys().isEmpty());
}

// Qt's native layout: one [Software] section whose keys hold the groups, joined by backslashes. A
// refused value keeps its default and the load goes on; the two refused values give two messages,
// and the rest of the file still loads.
TEST_F(SettingsStoreTest, StoredValuesAreTakenAsTheyAre) {
    WriteIni(
        "[Software]\n"
        "Pembrask\\BLAST\\BLAST%20Data%20Lib=\n"
        "Pembrask\\Specificity\\Strand=5\n"
        "Pembrask\\Specificity\\5'%20End%20Matches=1000\n"
        "Pembrask\\Efficiency\\Probe%20Pos=40\n"
        "Pembrask\\Summary=7\n");
    std::vector<std::string> errors;
    RunSettings s = Load(&errors);
    // A strand beyond 0 to 2 is refused: no alignment would qualify. So is a percentage
    // beyond 100, which would let every alignment through its rule.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "'1000' is not allowed for '5' End Matches' (from 0 to 100)",
                          "'5' is not allowed for 'Strand' (from 0 to 2)"}));
    EXPECT_EQ(s.FiveEndMatches, 79);
    EXPECT_EQ(s.BlastDataLib, "");  // a stored empty path is not the default
    EXPECT_EQ(s.SpecStrand, 1);
    EXPECT_EQ(s.SensitivityProbePos, 40);
    EXPECT_EQ(s.SpecProbePos, 33);  // the other "Probe Pos" is independent
    EXPECT_TRUE(s.Summary);         // any nonzero number is on
}

// A section named with slashes is the same group as a key prefixed with that path, and the order
// of sections does not matter. SensitivityProbePos keeps 50 because only the Specificity group's
// Probe Pos is given.
TEST_F(SettingsStoreTest, AHandWrittenFileWithSectionsInAnyOrder) {
    WriteIni(
        "[Software/Pembrask/BLAST]\n"
        "Get All Probes=0\n"
        "[Software/Pembrask]\n"
        "Input Filename=my probes.txt\n"
        "[Software/Pembrask/Specificity]\n"
        "Probe Pos=40\n");
    RunSettings s = Load();
    EXPECT_FALSE(s.FindAllProbes);
    EXPECT_EQ(s.InputFilename, "my probes.txt");
    EXPECT_EQ(s.SpecProbePos, 40);
    EXPECT_EQ(s.SensitivityProbePos, 50);
}

// LoadSettingsFile, used for --config files, takes the store's layout or plain sections, [General]
// holding the top-level keys. Keys it does not know go to the unknown list rather than the
// messages. Names are matched with their case, so "Probes per search" is unknown, and "Strand
// Value" leaves SensitivityStrand at 1.
TEST_F(SettingsStoreTest, AConfigFileLaidOutAsTheStoreOrPlainly) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> unknown;
    } cases[] = {
        {"the store's layout",
         "[Software/Pembrask]\nSummary=1\n[Software/Pembrask/BLAST]\nProbes per Search=500\n"
         "[Software/Pembrask/Specificity]\n5' End Matches=70\n",
         {}},
        {"plain sections",
         "[General]\nSummary=1\n[BLAST]\nProbes per Search=500\nProbes per search=4\n"
         "[Specificity]\n5' End Matches=70\n[Efficiency]\nStrand Value=2\n",
         {"BLAST/Probes per search", "Efficiency/Strand Value"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(c.text);
        RunSettings s;
        std::vector<std::string> unknown;
        auto file = OpenSettingsFile(Path());
        EXPECT_TRUE(LoadSettingsFile(s, *file, unknown).empty());
        EXPECT_TRUE(s.Summary);
        EXPECT_EQ(s.ProbesPerSearch, 500);
        EXPECT_EQ(s.FiveEndMatches, 70);
        EXPECT_EQ(s.SensitivityStrand, 1);
        EXPECT_EQ(unknown, c.unknown);
    }
    // A file that holds none of the settings would silently run on the defaults.
    WriteIni("[Paths]\ntable=probes.txt\n");
    RunSettings s;
    std::vector<std::string> unknown;
    auto file = OpenSettingsFile(Path());
    // No known key at all is an error rather than a run on the defaults.
    EXPECT_THROW(LoadSettingsFile(s, *file, unknown), Error);
}

// The example file in the source tree must load without messages or unknown keys, hold exactly one
// key per row of SettingsTable and give the defaults. A setting added to the table but not to the
// example, or an example value that drifts from its default, fails here.
TEST(ExampleConfig, ReadsAsItStandsAndStatesEveryDefault) {
    auto file = OpenSettingsFile(std::string(PEMBRASK_SOURCE_DIR) + "/examples/pembrask.ini");
    RunSettings s;
    std::vector<std::string> unknown;
    EXPECT_TRUE(LoadSettingsFile(s, *file, unknown).empty());
    EXPECT_TRUE(unknown.empty());
    EXPECT_EQ(file->allKeys().size(), static_cast<int>(SettingsTable().size()));
    EXPECT_TRUE(s == DefaultSettings());
}

// Paths are held as the file system spells them (UTF-8), whether or not a comma made QSettings
// read the value as a list.
TEST_F(SettingsStoreTest, ALetterBeyondAsciiKeepsItsBytesWithOrWithoutAComma) {
    // The bytes are the UTF-8 form of one letter. QSettings reads the value with the comma as a
    // list of two, and the load joins them with ", ", so ",2.txt" comes back as ", 2.txt". The
    // joined form then survives a save and a load unchanged.
    WriteIni(
        "[Software/Pembrask]\n"
        "Input Filename=Proben/\xc3\xa9.txt\n"
        "Output Filename=Proben/\xc3\xa9,2.txt\n");
    RunSettings s = Load();
    EXPECT_EQ(s.InputFilename, "Proben/\xc3\xa9.txt");
    EXPECT_EQ(s.OutputFilename, "Proben/\xc3\xa9, 2.txt");
    Save(s);
    EXPECT_EQ(Load(), s);
}

// Three kinds of damage, one message each: text that is no integer ("7x"), an integer beyond what
// the setting holds (99999999999), and a switch spelled "yes". Each keeps its default, while the
// good lines before and after them still load.
TEST_F(SettingsStoreTest, ADamagedValueKeepsItsDefaultAndTheLoadGoesOn) {
    WriteIni(
        "[Software]\n"
        "Pembrask\\Input%20Filename=probes.txt\n"
        "Pembrask\\Specificity\\5'%20End%20Matches=7x\n"
        "Pembrask\\Specificity\\3'%20End%20Matches=60\n"
        "Pembrask\\Efficiency\\Total%20Mismatches=99999999999\n"
        "Pembrask\\BLAST\\Dual%20Processor=yes\n"
        "Pembrask\\BLAST\\BLAST%20Location=/usr/bin/blastall\n");
    std::vector<std::string> errors;
    RunSettings s = Load(&errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Invalid data type for '5' End Matches'");
    EXPECT_EQ(errors[1], "Failed to get data for 'Total Mismatches'");
    EXPECT_EQ(errors[2], "Invalid data type for 'Dual Processor'");
    EXPECT_EQ(s.InputFilename, "probes.txt");
    EXPECT_EQ(s.FiveEndMatches, 79);
    EXPECT_EQ(s.ThreeEndMatches, 60);
    EXPECT_EQ(s.TotalMismatches, 67);
    EXPECT_FALSE(s.DualProcessor);
    EXPECT_EQ(s.BlastLocation, "/usr/bin/blastall");
    EXPECT_EQ(s.BlastDataLib, "db/N315");
}

// Out-of-range values are refused one step past each limit: -1 under 0, 1001 over 1000, and a
// cluster other than empty or "slurm".
TEST_F(SettingsStoreTest, AValueARunCannotUseIsReportedAndKeepsItsDefault) {
    // The limits themselves load; one step beyond is refused, and the load goes on.
    WriteIni(
        "[Software/Pembrask/BLAST]\n"
        "Probes per Search=-1\n"
        "Concurrent Searches=1001\n"
        "Cluster=pbs\n"
        "Cluster Options=--exclude=n1,n2\n");
    std::vector<std::string> errors;
    RunSettings s = Load(&errors);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "'-1' is not allowed for 'Probes per Search' (from 0 to 100000; 0 is Automatic)",
                          "'1001' is not allowed for 'Concurrent Searches' (from 1 to 1000)",
                          "'pbs' is not allowed for 'Cluster' (empty or 'slurm')"}));
    EXPECT_EQ(s.ProbesPerSearch, 0);
    EXPECT_EQ(s.ConcurrentSearches, 3);
    EXPECT_EQ(s.Cluster, "");
    // Typed by hand without quotes, the comma still joins one option.
    EXPECT_EQ(s.ClusterOptions, "--exclude=n1,n2");

    // The same keys exactly at their limits load without a message.
    WriteIni(
        "[Software/Pembrask/BLAST]\n"
        "Probes per Search=100000\n"
        "Concurrent Searches=1\n"
        "Cluster=slurm\n");
    // Load replaces errors, so the three messages of the first load are gone before this check.
    s = Load(&errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(s.ProbesPerSearch, 100000);
    EXPECT_EQ(s.ConcurrentSearches, 1);
    EXPECT_EQ(s.Cluster, "slurm");
}

// The store's folder would have to be made inside a regular file, which cannot be done, so the
// save must throw. Summary is switched on so that at least one value differs from its default and
// has to be written.
TEST_F(SettingsStoreTest, AnUnwritableStoreIsAnError) {
    const std::string blocker = (dir_.path() + QStringLiteral("/file")).toStdString();
    std::ofstream(blocker) << "x";
    RunSettings s = DefaultSettings();
    s.Summary = true;
    auto store = OpenSettingsFile(blocker + "/inside/pembrask.ini");
    EXPECT_THROW(SaveSettings(s, *store), Error);
}

// An override is "Group/Key=value", or "Key=value" for a top-level setting; it gives "" when taken
// and a message when refused. Only the first '=' splits, so "Input Filename=a=b.txt" sets the path
// to "a=b.txt". Probe Pos lies in two groups and is refused without its group.
TEST(SettingOverrides, KeysNameTheValueAndItsGroup) {
    RunSettings s = DefaultSettings();
    EXPECT_EQ(ApplySettingOverride(s, "Specificity/Probe Pos=40"), "");
    EXPECT_EQ(ApplySettingOverride(s, "Efficiency/Strand=0"), "");
    EXPECT_EQ(ApplySettingOverride(s, "BLAST/BLAST Data Lib=db/COL"), "");
    EXPECT_EQ(ApplySettingOverride(s, "Summary=1"), "");
    EXPECT_EQ(ApplySettingOverride(s, "Input Filename=a=b.txt"), "");
    EXPECT_EQ(s.SpecProbePos, 40);
    EXPECT_EQ(s.SensitivityProbePos, 50);
    EXPECT_EQ(s.SensitivityStrand, 0);
    EXPECT_EQ(s.SpecStrand, 1);
    EXPECT_EQ(s.BlastDataLib, "db/COL");
    EXPECT_TRUE(s.Summary);
    EXPECT_EQ(s.InputFilename, "a=b.txt");

    const RunSettings before = s;
    EXPECT_NE(ApplySettingOverride(s, "Probe Pos=40"), "");  // ambiguous without its group
    EXPECT_NE(ApplySettingOverride(s, "Specificity/Probe Pos=forty"), "");
    EXPECT_NE(ApplySettingOverride(s, "Summary=on"), "");
    EXPECT_NE(ApplySettingOverride(s, "Summary"), "");
    EXPECT_EQ(ApplySettingOverride(s, "Specificity/Strand=7"),
              "'7' is not allowed for 'Specificity/Strand' (from 0 to 2)");
    EXPECT_EQ(ApplySettingOverride(s, "Specificity/Probe Pos=100"),
              "'100' is not allowed for 'Specificity/Probe Pos' (from 0 to 99)");
    EXPECT_EQ(ApplySettingOverride(s, "Efficiency/Probe Pos Mismatches=-5"),
              "'-5' is not allowed for 'Efficiency/Probe Pos Mismatches' (from 0 to 100)");
    // Every refused override left s as it was.
    EXPECT_EQ(s, before);
}

// Probes per Search runs from 0 to 100000, 0 leaving the size to the run. Cluster is matched with
// its case, so "SLURM" is refused. Text that is no integer gets its own message, while an empty
// Cluster is taken and clears the value.
TEST(SettingOverrides, HowSearchesRun) {
    RunSettings s = DefaultSettings();
    EXPECT_EQ(ApplySettingOverride(s, "BLAST/Probes per Search=100000"), "");
    EXPECT_EQ(ApplySettingOverride(s, "BLAST/Concurrent Searches=1"), "");
    EXPECT_EQ(ApplySettingOverride(s, "BLAST/Cluster=slurm"), "");
    EXPECT_EQ(ApplySettingOverride(s, "BLAST/Cluster Options=--partition=short --mem=2G"), "");
    EXPECT_EQ(s.ProbesPerSearch, 100000);
    EXPECT_EQ(s.ConcurrentSearches, 1);
    EXPECT_EQ(s.Cluster, "slurm");
    EXPECT_EQ(s.ClusterOptions, "--partition=short --mem=2G");
    // 0 leaves the size of the searches to the run.
    EXPECT_EQ(ApplySettingOverride(s, "BLAST/Probes per Search=0"), "");
    EXPECT_EQ(s.ProbesPerSearch, 0);

    const RunSettings before = s;
    const std::pair<const char*, const char*> refused[] = {
        {"BLAST/Probes per Search=-1",
         "'-1' is not allowed for 'BLAST/Probes per Search' (from 0 to 100000; 0 is Automatic)"},
        {"BLAST/Probes per Search=100001",
         "'100001' is not allowed for 'BLAST/Probes per Search' (from 0 to 100000; 0 is "
         "Automatic)"},
        {"BLAST/Concurrent Searches=1001",
         "'1001' is not allowed for 'BLAST/Concurrent Searches' (from 1 to 1000)"},
        {"BLAST/Concurrent Searches=-3",
         "'-3' is not allowed for 'BLAST/Concurrent Searches' (from 1 to 1000)"},
        {"BLAST/Cluster=SLURM", "'SLURM' is not allowed for 'BLAST/Cluster' (empty or 'slurm')"},
        {"BLAST/Concurrent Searches=many",
         "'many' is not a valid integer value for 'BLAST/Concurrent Searches'"},
    };
    for (const auto& [assignment, message] : refused) {
        EXPECT_EQ(ApplySettingOverride(s, assignment), message);
    }
    EXPECT_EQ(s, before);
    EXPECT_EQ(ApplySettingOverride(s, "BLAST/Cluster="), "");
    EXPECT_EQ(s.Cluster, "");
}

// As these cases show, a full stop is added after a final letter or digit, a message ending in a
// quote or a dot is left alone, and an empty message stays empty.
TEST(Messages, AFullStopFollowsALastCharacterAfterTheDot) {
    EXPECT_EQ(DisplayMessage("Invalid data type for 'Summary'"), "Invalid data type for 'Summary'");
    EXPECT_EQ(DisplayMessage("No such file or directory"), "No such file or directory.");
    EXPECT_EQ(DisplayMessage("Done."), "Done.");
    EXPECT_EQ(DisplayMessage("ends in a digit 7"), "ends in a digit 7.");
    EXPECT_EQ(DisplayMessage(""), "");
}

}  // namespace

namespace {

// A string list in QDataStream's form that claims 2^31 - 1 entries: Qt would reserve them.
const std::string kHugeVariant = std::string("@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)");

// Two damaged values among good ones: a whole value in Qt's binary form, and a list whose second
// element is one. Summary and Probes per Search are plain, so the test can check that they still
// load.
const std::string kDamagedStore =
    "[Software/Pembrask]\n"
    "Input Filename=" +
    kHugeVariant +
    "\n"
    "Summary=1\n"
    "[Software/Pembrask/BLAST]\n"
    "BLAST%20Data%20Lib=db/x, @DateTime(\\0\\0\\0\\x10)\n"
    "Probes per Search=500\n";

}  // namespace

// A store that is a folder, or whose bytes are no text, cannot give a single setting: every
// setting takes its default, and the first message names the file and says so. A --config
// file like that is an error.
TEST_F(SettingsStoreTest, AStoreThatIsNoSettingsFileIsNamedAndGivesTheDefaults) {
    // Bytes of a binary file, after a line that would otherwise read as a setting.
    std::string noText = "[Software/Pembrask]\nSummary=1\n";
    // A fixed seed and a multiply-add step give the same bytes on every run, so a failure can be
    // repeated. Each step keeps only the top byte of the state.
    uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        noText += static_cast<char>(state >> 24);
    }
    // The path Qt's user scope gives once UseUserStoreIn points it at the fixture folder.
    const std::string store = dir_.path().toStdString() + "/Pembrask/Pembrask.ini";
    // why is the start of the reason in the message. For bytes that are no text it ends at "0x",
    // because the byte that follows is not fixed by the case.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string why;
        bool movedAside;  // a file is kept beside, and the next save makes a new store
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(store); }, "it is a folder",
         false},
        {"random bytes", [&] { std::ofstream(store, std::ios::binary) << noText; },
         "it is no text: byte 0x", true},
    };
    UseUserStoreIn(dir_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Pembrask folder each case, so the folder made by the first case does not become
        // the store of the second.
        std::filesystem::remove_all(dir_.path().toStdString() + "/Pembrask");
        std::filesystem::create_directories(dir_.path().toStdString() + "/Pembrask");
        c.make();
        RunSettings settings;
        std::vector<std::string> errors;
        {
            auto opened = OpenUserSettingsStore();
            errors = LoadSettings(settings, *opened);
        }
        EXPECT_EQ(settings, DefaultSettings());
        ASSERT_FALSE(errors.empty());
        const std::string start = "\"" + store + "\" cannot be read as settings (" + c.why;
        EXPECT_EQ(errors[0].substr(0, start.size()), start) << errors[0];
        const std::string aside = store + ".unreadable";
        // Only a store that was moved aside names its new path, as "<store>.unreadable".
        const std::string end = (c.movedAside ? "; it is kept as \"" + aside + "\"" : "") +
                                "); every setting takes its default";
        EXPECT_EQ(errors[0].substr(errors[0].size() - end.size()), end) << errors[0];

        // As a --config file it is an error, and a file given by hand is never moved.
        const std::string given = c.movedAside ? aside : store;
        auto file = OpenSettingsFile(given);
        std::vector<std::string> unknown;
        try {
            LoadSettingsFile(settings, *file, unknown);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string says = "\"" + given + "\" cannot be read as settings (" + c.why;
            EXPECT_EQ(std::string(e.what()).substr(0, says.size()), says) << e.what();
        }
        // A folder is not moved, so there is nothing kept aside and no new store to check.
        if (!c.movedAside) continue;
        // The bytes are kept aside, never parsed, and settings saved now make a store of
        // their own that loads again.
        std::ifstream kept(aside, std::ios::binary);
        // The kept file holds exactly the bytes that were written, so it was moved rather than
        // read and rewritten.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), noText);
        RunSettings changed = DefaultSettings();
        changed.ProbesPerSearch = 42;
        // The store returned here lives only until the end of this statement, so the save is on
        // disk before the load below opens the store again.
        SaveSettings(changed, *OpenUserSettingsStore());
        RunSettings again;
        EXPECT_TRUE(LoadSettings(again, *OpenUserSettingsStore()).empty());
        EXPECT_EQ(again, changed);
    }
}

// Qt deserialises such a value at the first access; neither file is read that way.
TEST_F(SettingsStoreTest, ABinaryValueIsDamageAndNeverDeserialised) {
    // Loaded as the fixture's file, each damaged value gives a message and keeps its default,
    // while the two plain values load.
    WriteIni(kDamagedStore);
    std::vector<std::string> errors;
    RunSettings s = Load(&errors);
    EXPECT_EQ(errors, (std::vector<std::string>{"Invalid data type for 'Input Filename'",
                                                "Invalid data type for 'BLAST Data Lib'"}));
    EXPECT_EQ(s.InputFilename, "Example/N315_Example.txt");
    EXPECT_EQ(s.BlastDataLib, "db/N315");
    EXPECT_TRUE(s.Summary);
    EXPECT_EQ(s.ProbesPerSearch, 500);
    // A --config file is never changed.
    std::ifstream in(Path());
    // The load did not rewrite the file, damaged lines included.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kDamagedStore);

    // The user's own store loses the damaged lines for good.
    UseUserStoreIn(dir_.path());
    // The same text as the user's own store, where the load does drop what is damaged.
    std::filesystem::create_directories(dir_.path().toStdString() + "/Pembrask");
    const std::string storePath = dir_.path().toStdString() + "/Pembrask/Pembrask.ini";
    std::ofstream(storePath) << kDamagedStore;
    RunSettings fromStore;
    {
        auto store = OpenUserSettingsStore();
        // Two messages on the first load; the second load below finds none and still has Summary
        // on, so only the damaged lines were dropped.
        EXPECT_EQ(LoadSettings(fromStore, *store).size(), 2u);
    }
    EXPECT_TRUE(fromStore.Summary);
    {
        auto store = OpenUserSettingsStore();
        RunSettings again;
        EXPECT_TRUE(LoadSettings(again, *store).empty());
        EXPECT_TRUE(again.Summary);
    }

    // Where Qt decodes: a value or an element of a list that starts with '@', its blanks and
    // quotes passed and its escapes read; not "@@" (a plain '@') nor text that merely holds one.
    // A CR alone ends a line too, and a backslash at a line's end joins the next, as do double
    // quotes left open. (Compared as lines that hold more than blanks.)
    const auto lines = [](const std::string& text) {
        // A line ends at a CR or LF alone, so "\r\n" yields an empty line, which is dropped with
        // every other line of only blanks or tabs. The added "\n" flushes the last line.
        std::vector<std::string> found;
        std::string line;
        for (char c : text + "\n") {
            if (c != '\r' && c != '\n') {
                line += c;
                continue;
            }
            if (line.find_first_not_of(" \t") != std::string::npos) found.push_back(line);
            line.clear();
        }
        return found;
    };
    // kept is the text left after damaged lines are removed, compared line by line; damaged lists
    // the keys of those lines, in the order they are found.
    struct Case {
        std::string text;
        std::vector<std::string> kept, damaged;
    } cases[] = {
        {"a=1\r\n b%201 = \"\\x40Rect(1 2 3 4)\"\r\nc=x@Variant(y\r\nd=@@Variant(\r\n"
         "e=\"p, @Variant(\", q\r\nf=p, \\100Size(1 2)\ng=@data/x.txt\n",
         {"a=1", "c=x@Variant(y", "d=@@Variant(", "e=\"p, @Variant(\", q", "g=@data/x.txt"},
         {"b 1", "f"}},
        {"a=1\rb=@Rect(1 2 3 4)\rc=x\\\n@Size(1 2)\nd=\\\r\n@Size(1 2)\n",
         {"a=1", "c=x\\", "@Size(1 2)"},
         {"b", "d"}},
        {"a=\"x\ny\", @Size(1 2)\nb=1;c=@Size(1 2)\n; d=@Size(1 2)\n[e=@Size(1 2)]\n",
         {"b=1;c=@Size(1 2)", "; d=@Size(1 2)", "[e=@Size(1 2)]"},
         {"a"}},
        // Quotes only delimit; blanks before the text are dropped outside them, kept inside.
        {"a=\"\" @Size(1 2)\nb=\" @Size(1 2)\"\nc=@\\x53ize(1 2)\nd=\"  @\\r\\nx\"\n"
         "e=\"@\"Size(1 2)\nf=x \"@Size(1 2)\"\n",
         {"b=\" @Size(1 2)\"", "d=\"  @\\r\\nx\"", "f=x \"@Size(1 2)\""},
         {"a", "c", "e"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys;
        // DefuseSettingsText gives back the text without its damaged lines and fills keys with
        // their keys, %20 already read as a blank (e.g. "b 1").
        const std::string kept = DefuseSettingsText(c.text, keys);
        EXPECT_EQ(keys, c.damaged) << c.text;
        EXPECT_EQ(lines(kept), c.kept) << c.text;
    }
}

namespace {

// A workspace's file may be written by hand as --config files are, plainly: its values load,
// the store's layout goes before them, and a save leaves one value of each setting.
TEST_F(SettingsStoreTest, PlainValuesOfAHandWrittenFileLoadAndASaveReplacesThem) {
    // The plain value in [BLAST] is 40 and the store's layout is 60, and 60 is what loads.
    // Settings written in neither place keep their defaults.
    WriteIni(NewWorkspaceSettingsText() +
             "Input Filename=mine.txt\n"
             "[BLAST]\n"
             "BLAST Data Lib=db/plain\n"
             "Probes per Search=40\n"
             "[Software]\n"
             "Pembrask\\BLAST\\Probes%20per%20Search=60\n");
    std::vector<std::string> errors;
    RunSettings s = Load(&errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(s.InputFilename, "mine.txt");
    EXPECT_EQ(s.BlastDataLib, "db/plain");
    EXPECT_EQ(s.ProbesPerSearch, 60);
    EXPECT_EQ(s.FiveEndMatches, 79);  // not written: its default

    s.BlastDataLib = "db/saved";
    // The save leaves one key per setting that differs from its default, in the store's layout
    // only: the plain lines are gone, so exactly three keys remain.
    Save(s);
    EXPECT_EQ(Load(), s);
    QStringList keys = StoredKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Software/Pembrask/BLAST/BLAST Data Lib"),
                                 QStringLiteral("Software/Pembrask/BLAST/Probes per Search"),
                                 QStringLiteral("Software/Pembrask/Input Filename")}));
    // A new workspace's file holds no setting: every one has its default.
    WriteIni(NewWorkspaceSettingsText());
    // The workspace text alone loads as the defaults, with none of the values written in this test
    // left.
    EXPECT_EQ(Load(), DefaultSettings());
}

}  // namespace
