#include "settings/TypesProj.h"

#include <QByteArray>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "pipeline/Errors.h"
#include "pipeline/FileBytes.h"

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

// The rule numbers and the strand choices take any integer as stored; the rules decide what
// they can compute with.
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

QString Q(const char* text) {
    return QString::fromLatin1(text);
}

// QSettings turns an unquoted comma-separated INI value into a list and drops the blanks
// around each comma; a path typed by hand with a comma in it is still one path. Scheduler
// options write their lists without blanks ("--exclude=n1,n2"), and a blank there would
// split one option into two words.
std::string StoredText(const SettingInfo& info, const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) {
        const QString comma =
            info.text == &RunSettings::ClusterOptions ? QStringLiteral(",") : QStringLiteral(", ");
        return value.toStringList().join(comma).toLocal8Bit().toStdString();
    }
    // Paths are held as the file system spells them (UTF-8 here), not as Latin-1, so that a
    // folder with a non-ASCII name is found again.
    return value.toString().toLocal8Bit().toStdString();
}

bool IsDecimal(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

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

std::string NotAllowed(const SettingInfo& info, const std::string& value, const std::string& name) {
    return "'" + value + "' is not allowed for '" + name + "' (" + AllowedValues(info) + ")";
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

}  // namespace

bool ParseInt32(const std::string& text, int32_t& value) {
    if (!IsDecimal(text)) return false;
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<int32_t>(parsed);
    return true;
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

const std::vector<SettingInfo>& SettingsTable() {
    static const std::vector<SettingInfo> table = {
        Text(kMain, "Input Filename", &RunSettings::InputFilename, "Example/N315_Example.txt")
            .Caption("Array Designer Output File"),
        Text(kMain, "Output Filename", &RunSettings::OutputFilename, "Outputs/OutputPassed.txt")
            .Caption("Passed Probe Output File"),
        Text(kMain, "Failed Filename", &RunSettings::FailedFilename, "Outputs/OutputFailed.txt")
            .Caption("Failed Gene Output File"),
        Switch(kMain, "Summary", &RunSettings::Summary, false).Caption("Add Hit Summary to Output"),
        Integer(kSpecificity, "5' End Matches", &RunSettings::FiveEndMatches, 79)
            .Caption("Percent Matches Allowed (5'-end)"),
        Integer(kSpecificity, "Probe Pos", &RunSettings::SpecProbePos, 33)
            .Caption("Percent Position on Probe of Region Separation (defined from 3'-end)"),
        Integer(kSpecificity, "3' End Matches", &RunSettings::ThreeEndMatches, 53)
            .Caption("Percent Matches Allowed 3' Region"),
        Integer(kSpecificity, "Longest Contig Match", &RunSettings::LongestContigMatch, 30)
            .Caption("Percent Longest Contiguous Match"),
        Integer(kSpecificity, "Strand", &RunSettings::SpecStrand, 1)
            .Caption("Strand Value (Specificity): 0 All, 1 Plus / Plus, 2 Minus / Minus"),
        Integer(kEfficiency, "Total Mismatches", &RunSettings::TotalMismatches, 67)
            .Caption("Percent Total Mismatches Allowed"),
        Integer(kEfficiency, "Probe Pos", &RunSettings::EffProbePos, 50)
            .Caption("Percent Position on Probe of the Last Allowed Mismatch (3' end)"),
        Integer(kEfficiency, "Probe Pos Mismatches", &RunSettings::ProbePosMismatches, 0)
            .Caption("Percent Mismatches Allowed in this Region"),
        Integer(kEfficiency, "Strand", &RunSettings::EffStrand, 1)
            .Caption("Strand Value (Efficiency): 0 All, 1 Plus / Plus, 2 Minus / Minus"),
        Text(kBlast, "BLAST Location", &RunSettings::BlastLocation, "BLAST/blastall")
            .Caption("Blast Location"),
        Text(kBlast, "BLAST Data Lib", &RunSettings::BlastDataLib, "db/N315")
            .Caption("Blast Database"),
        Switch(kBlast, "Get All Probes", &RunSettings::GetAllProbes, true)
            .Caption("Find All Possible Probes"),
        Switch(kBlast, "Dual Processor", &RunSettings::DualProcessor, false)
            .Caption("Dual Processor"),
        // One probe per blastall call is the original search; more probes share one start-up.
        Integer(kBlast, "Probes per Search", &RunSettings::ProbesPerSearch, 1, 1, 100000)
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
        if (info.text == text) return info;
    }
    throw std::logic_error("a text field without a setting");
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

namespace {

// The property of a QSettings that lists the keys of the lines taken out of its file.
const char* const kDamagedKeys = "pembrask_damaged_keys";
// The file a QSettings stands for when it reads a mended copy of it.
const char* const kSourceFile = "pembrask_source_file";

void NoteDamaged(QSettings& store, const std::vector<std::string>& keys) {
    QStringList list;
    for (const std::string& key : keys) list << QString::fromStdString(key);
    store.setProperty(kDamagedKeys, list);
}

// The messages for the lines taken out of the store's file.
std::vector<std::string> DamagedLines(const QSettings& store) {
    std::vector<std::string> errors;
    for (const QString& key : store.property(kDamagedKeys).toStringList()) {
        errors.push_back("Invalid data type for '" + key.toStdString() + "'");
    }
    return errors;
}

}  // namespace

namespace {

// The character an INI escape at text[at] (a backslash) stands for, as Qt reads it: \xHH...
// in hexadecimal, \ooo in octal, otherwise the letter's own meaning; at moves past it.
unsigned long EscapedCharacter(const std::string& text, size_t& at) {
    ++at;  // the backslash
    if (at >= text.size()) return 0;
    const char c = text[at];
    const auto digits = [&](int base, const char* set) {
        unsigned long code = 0;
        while (at < text.size() && std::strchr(set, text[at]) && text[at] != '\0') {
            code = code * static_cast<unsigned long>(base) +
                   static_cast<unsigned long>(std::strchr("0123456789abcdef",
                                                          std::tolower(text[at])) -
                                              "0123456789abcdef");
            if (code > 0x10FFFF) code = 0x10FFFF + 1;
            ++at;
        }
        return code;
    };
    if (c == 'x') {
        ++at;
        return digits(16, "0123456789abcdefABCDEF");
    }
    if (c >= '0' && c <= '7') return digits(8, "01234567");
    ++at;
    return static_cast<unsigned char>(c);
}

// Whether Qt would hand this INI value, or one of its elements (split at commas outside double
// quotes), to its decoder of binary values: an element whose text, as Qt reads it (quotes
// dropped, blanks outside them before the text dropped, escapes read, a backslash at a line's
// end joining the next), starts with "@Name(" for a Name other than String and ByteArray.
// "@@" is a plain '@', and "@data/x" stays text.
bool DecodedAsBinary(const std::string& value) {
    size_t at = 0;
    bool quoted = false;
    while (at < value.size()) {
        std::string text;  // the start of the element's text: enough to see "@ByteArray("
        for (; at < value.size(); ) {
            const char c = value[at];
            if (c == ',' && !quoted) {
                ++at;
                break;
            }
            if (c == '"') {
                quoted = !quoted;
                ++at;
                continue;
            }
            unsigned long code = static_cast<unsigned char>(c);
            if (c == '\\') {
                if (at + 1 < value.size() && (value[at + 1] == '\n' || value[at + 1] == '\r')) {
                    at += 2;  // a line continued
                    if (at < value.size() && (value[at] == '\n' || value[at] == '\r') &&
                        value[at] != value[at - 1]) {
                        ++at;
                    }
                    continue;
                }
                code = EscapedCharacter(value, at);
            } else {
                ++at;
                const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
                if (blank && !quoted && text.empty()) continue;
            }
            if (text.size() < 16) text += code < 0x80 ? static_cast<char>(code) : '?';
        }
        if (text.size() > 1 && text[0] == '@') {
            size_t name = 1;
            while (name < text.size() && std::isalpha(static_cast<unsigned char>(text[name]))) {
                ++name;
            }
            const std::string type = text.substr(1, name - 1);
            const bool bracket = name < text.size() ? text[name] == '(' : text.size() >= 16;
            if (!type.empty() && bracket && type != "String" && type != "ByteArray") return true;
        }
    }
    return false;
}

}  // namespace

std::string DefuseSettingsText(const std::string& text, std::vector<std::string>& damagedKeys) {
    std::string kept;
    kept.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        // One line as Qt's INI reader cuts it: it ends at a CR or LF outside double quotes,
        // or at a ';' (a comment follows) outside them; a backslash takes the next character
        // (a line end too) along; the key ends at the first '=' outside quotes.
        const size_t start = at;
        size_t lineStart = at;
        while (lineStart < text.size() &&
               (text[lineStart] == ' ' || text[lineStart] == '\t' || text[lineStart] == '\r' ||
                text[lineStart] == '\n')) {
            ++lineStart;
        }
        size_t i = lineStart;
        size_t equals = std::string::npos;
        bool quoted = false;
        while (i < text.size()) {
            const char c = text[i++];
            if (c == '=') {
                if (!quoted && equals == std::string::npos) equals = i - 1;
            } else if (c == '\n' || c == '\r') {
                if (!quoted) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                if (i < text.size()) {
                    const char next = text[i++];
                    if (i < text.size() && ((next == '\n' && text[i] == '\r') ||
                                            (next == '\r' && text[i] == '\n'))) {
                        ++i;
                    }
                }
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ';') {
                if (i == lineStart + 1) {
                    // A comment: to its end, then the line starts anew after the blanks.
                    while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
                    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' ||
                                               text[i] == '\r' || text[i] == '\n')) {
                        ++i;
                    }
                    lineStart = i;
                } else if (!quoted) {
                    --i;  // the rest of the line is a comment, read as a line of its own
                    break;
                }
            }
        }
        if (i <= start) i = start + 1;  // never stand still
        at = i;
        const std::string line = text.substr(start, i - start);
        const bool section = lineStart < text.size() && text[lineStart] == '[';
        if (section || equals == std::string::npos ||
            !DecodedAsBinary(text.substr(equals + 1, i - equals - 1))) {
            kept += line;
            continue;
        }
        kept += text.substr(start, lineStart - start);  // the line ends before it stay
        std::string key = text.substr(lineStart, equals - lineStart);
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!key.empty() && blank(key.back())) key.pop_back();
        const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray::fromStdString(key));
        damagedKeys.push_back(decoded.toStdString());
    }
    return kept;
}

namespace {

// Settings read from a temporary copy of the file source with its damaged lines taken out;
// the copy goes with the store. Without a copy, a store of nothing but the defaults.
std::unique_ptr<QSettings> StoreOnMendedCopy(const std::string& kept,
                                             const std::vector<std::string>& damaged,
                                             const QString& source) {
    auto copy = std::make_unique<QTemporaryFile>();
    const bool written = copy->open() &&
                         copy->write(kept.data(), static_cast<qint64>(kept.size())) ==
                             static_cast<qint64>(kept.size()) &&
                         copy->flush();
    std::unique_ptr<QSettings> store;
    if (written) {
        store = std::make_unique<QSettings>(copy->fileName(), QSettings::IniFormat);
        copy.release()->setParent(store.get());  // removed with the store
    } else {
        store = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    }
    store->setProperty(kSourceFile, source);
    NoteDamaged(*store, damaged);
    return store;
}

}  // namespace

std::unique_ptr<QSettings> OpenUserSettingsStore() {
    const auto open = [] {
        auto store = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                 QStringLiteral("Pembrask"),
                                                 QStringLiteral("Pembrask"));
        // Only the user's own file: no organisation-wide or system-wide file is read into it.
        store->setFallbacksEnabled(false);
        return store;
    };
    // QSettings reads its file when it is made (and decodes values later, when they are read),
    // so the file is mended before the store that is used is made. The store is this program's
    // own: the damaged lines are taken out of it for good.
    const QString path = open()->fileName();
    std::string text;
    std::vector<std::string> damaged;
    if (ReadFileBytes(path.toLocal8Bit().toStdString(), text)) {
        const std::string kept = DefuseSettingsText(text, damaged);
        if (!damaged.empty()) {
            QSaveFile file(path);
            const bool mended = file.open(QIODevice::WriteOnly) &&
                                file.write(kept.data(), static_cast<qint64>(kept.size())) ==
                                    static_cast<qint64>(kept.size()) &&
                                file.commit();
            // A store that cannot be written is read from a mended copy.
            if (!mended) return StoreOnMendedCopy(kept, damaged, path);
        }
    }
    auto store = open();
    if (!damaged.empty()) NoteDamaged(*store, damaged);
    return store;
}

std::unique_ptr<QSettings> OpenSettingsFile(const std::string& path) {
    const QString name = QString::fromLocal8Bit(path.c_str());
    std::string text;
    std::vector<std::string> damaged;
    const std::string kept = ReadFileBytes(path, text) ? DefuseSettingsText(text, damaged) : "";
    if (damaged.empty()) return std::make_unique<QSettings>(name, QSettings::IniFormat);
    return StoreOnMendedCopy(kept, damaged, name);
}

namespace {

// Loads every setting from values stored by their key as SettingKey names it; an absent one
// gets its default.
std::vector<std::string> LoadByKey(RunSettings& settings,
                                   const std::map<std::string, QVariant>& stored) {
    std::vector<std::string> errors;
    for (const SettingInfo& info : SettingsTable()) {
        const auto found = stored.find(SettingKey(info));
        if (found == stored.end()) {
            AssignDefault(settings, info);
            continue;
        }
        const std::string text = StoredText(info, found->second);
        // A damaged value, or one that a run cannot use, must not silently turn into 0, false
        // or a search the user did not ask for: it keeps its default, the user is told, and
        // the values after it still load.
        if (info.kind == SettingKind::Text) {
            if (!IsAllowed(info, text)) {
                errors.push_back(NotAllowed(info, text, info.name));
                AssignDefault(settings, info);
                continue;
            }
            settings.*info.text = text;
            continue;
        }
        int32_t number = 0;
        if (!ParseInt32(text, number)) {
            errors.push_back(std::string(IsDecimal(text) ? "Failed to get data for '"
                                                         : "Invalid data type for '") +
                             info.name + "'");
            AssignDefault(settings, info);
            continue;
        }
        if (!IsAllowed(info, number)) {
            errors.push_back(NotAllowed(info, text, info.name));
            AssignDefault(settings, info);
            continue;
        }
        if (info.kind == SettingKind::Integer) {
            settings.*info.integer = number;
        } else {
            settings.*info.flag = number != 0;
        }
    }
    return errors;
}

// The key of a value stored under the store's groups ("Software/Pembrask/BLAST/BLAST
// Location" is "BLAST/BLAST Location"); empty for a value outside them.
std::string KeyOfStored(const std::string& full) {
    const std::string prefix = std::string(kMain) + "/";
    if (full.compare(0, prefix.size(), prefix) != 0) return "";
    return full.substr(prefix.size());
}

}  // namespace

std::vector<std::string> LoadSettings(RunSettings& settings, QSettings& store) {
    // Every stored value by its full key. A lookup by group and name misses values of a
    // hand-written INI file whose [Software/Pembrask] section follows one of its subsections;
    // the list of all keys is always complete.
    std::map<std::string, QVariant> stored;
    for (const QString& key : store.allKeys()) {
        const std::string byKey = KeyOfStored(key.toStdString());
        if (!byKey.empty()) stored[byKey] = store.value(key);
    }
    std::vector<std::string> errors = DamagedLines(store);
    for (std::string& error : LoadByKey(settings, stored)) errors.push_back(std::move(error));
    return errors;
}

std::vector<std::string> LoadSettingsFile(RunSettings& settings, QSettings& file,
                                          std::vector<std::string>& unknownKeys) {
    // A file may be laid out as the store is ([Software/Pembrask/BLAST]) or plainly, with the
    // keys of --set: "Input Filename" at the top, "BLAST Location" in [BLAST].
    std::map<std::string, QVariant> stored;
    for (const QString& name : file.allKeys()) {
        const std::string full = name.toStdString();
        const std::string inStore = KeyOfStored(full);
        const std::string key = inStore.empty() ? full : inStore;
        if (FindSetting(key)) {
            stored[key] = file.value(name);
        } else {
            unknownKeys.push_back(full);
        }
    }
    if (stored.empty()) {
        const QVariant source = file.property(kSourceFile);
        throw Error("\"" + (source.isValid() ? source.toString() : file.fileName()).toStdString() +
                    "\" holds none of Pembrask's settings (keys such as \"Input Filename\" or "
                    "\"BLAST Data Lib\" in a [BLAST] section; see pembrask-cli --help)");
    }
    std::vector<std::string> errors = DamagedLines(file);
    for (std::string& error : LoadByKey(settings, stored)) errors.push_back(std::move(error));
    return errors;
}

void SaveSettings(const RunSettings& settings, QSettings& store) {
    for (const char* group : SettingsGroups()) {
        store.beginGroup(Q(group));
        for (const SettingInfo& info : SettingsTable()) {
            if (std::string(info.group) != group) continue;
            const QString name = Q(info.name);
            if (EqualsDefault(settings, info)) {
                store.remove(name);
                continue;
            }
            switch (info.kind) {
                case SettingKind::Text:
                    store.setValue(name, QString::fromLocal8Bit(settings.*info.text));
                    break;
                case SettingKind::Integer:
                    store.setValue(name, QString::number(settings.*info.integer));
                    break;
                case SettingKind::Switch:
                    store.setValue(name, QString::number(settings.*info.flag ? 1 : 0));
                    break;
            }
        }
        store.endGroup();
    }
    store.sync();
    if (store.status() != QSettings::NoError) {
        throw Error("Failed to set data for '" + store.fileName().toStdString() + "'");
    }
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

std::string ApplySettingOverride(RunSettings& settings, const std::string& assignment) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) return "expected KEY=VALUE, got '" + assignment + "'";
    const std::string key = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    if (const SettingInfo* info = FindSetting(key)) {
        if (info->kind == SettingKind::Text) {
            if (!IsAllowed(*info, value)) return NotAllowed(*info, value, key);
            settings.*info->text = value;
            return "";
        }
        int32_t number = 0;
        if (!ParseInt32(value, number)) {
            return "'" + value + "' is not a valid integer value for '" + key + "'";
        }
        if (!IsAllowed(*info, number)) return NotAllowed(*info, value, key);
        if (info->kind == SettingKind::Integer) {
            settings.*info->integer = number;
        } else {
            settings.*info->flag = number != 0;
        }
        return "";
    }
    std::string known;
    for (const SettingInfo& info : SettingsTable()) {
        known += (known.empty() ? "" : ", ") + SettingKey(info);
    }
    return "unknown setting '" + key + "' (known: " + known + ")";
}

}  // namespace pembrask
