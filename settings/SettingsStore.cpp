#include "settings/SettingsStore.h"

#include <sys/stat.h>

#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>
#include <cerrno>
#include <map>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "base/Int32.h"
#include "settings/IniDamageScreen.h"
#include "settings/RunSettings.h"

namespace pembrask {

namespace {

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

}  // namespace

namespace {

// The property of a QSettings that lists the keys of the lines taken out of its file.
const char* const kDamagedKeys = "pembrask_damaged_keys";
// The property of a QSettings that says why its file could not be read as settings at all.
const char* const kUnreadable = "pembrask_unreadable";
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

// Reads the file of a store into text; returns why it cannot be read as settings, empty
// when it can or does not exist (a store not yet written).
std::string ReadStoreFile(const std::string& path, std::string& text) {
    text.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is not a file";
    if (!ReadFileBytes(path, text)) return SystemErrorText(errno);
    const std::string byte = NonTextByte(text);
    return byte.empty() ? "" : "it is no text: " + byte;
}

void NoteUnreadable(QSettings& store, const std::string& path, const std::string& why) {
    if (why.empty()) return;
    store.setProperty(kUnreadable, QString::fromStdString("\"" + FullPath(path) +
                                                          "\" cannot be read as settings (" + why +
                                                          "); every setting takes its default"));
}

}  // namespace

std::string StoreProblem(const QSettings& store) {
    return store.property(kUnreadable).toString().toStdString();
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
        auto store =
            std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                        QStringLiteral("Pembrask"), QStringLiteral("Pembrask"));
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
    // Nothing of a store that is no text is loaded (LoadSettings); the user is told that the
    // defaults hold. Its bytes are moved aside first, kept for the user and never parsed by
    // the store, which would write back whatever it made of them at the next save.
    const std::string file = path.toLocal8Bit().toStdString();
    const std::string unreadable = ReadStoreFile(file, text);
    if (!unreadable.empty()) {
        const std::string aside = file + ".unreadable";
        struct stat info {};
        const bool moved = ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                           ::rename(file.c_str(), aside.c_str()) == 0;
        auto store = open();
        NoteUnreadable(*store, file,
                       unreadable + (moved ? "; it is kept as \"" + FullPath(aside) + "\"" : ""));
        return store;
    }
    if (!text.empty()) {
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
    const std::string unreadable = ReadStoreFile(path, text);
    if (!unreadable.empty()) {
        // Nothing of it is read.
        auto store = StoreOnMendedCopy("", {}, name);
        NoteUnreadable(*store, path, unreadable);
        return store;
    }
    const std::string kept = DefuseSettingsText(text, damaged);
    if (damaged.empty()) return std::make_unique<QSettings>(name, QSettings::IniFormat);
    return StoreOnMendedCopy(kept, damaged, name);
}

std::string NewWorkspaceSettingsText() {
    return "; Pembrask settings of this workspace. Pembrask and pembrask-cli started in this\n"
           "; folder use them in place of your own settings store (pembrask-cli --config goes\n"
           "; before them, --set before both). A setting not written here has its default;\n"
           "; Options > Parameters in the window writes those you change. By hand, write them\n"
           "; as in examples/pembrask.ini: Input Filename=... under [General], BLAST Data\n"
           "; Lib=... under [BLAST], and so on ('pembrask-cli --help' lists every key).\n";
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
                errors.push_back(NotAllowedMessage(info, text, info.name));
                AssignDefault(settings, info);
                continue;
            }
            settings.*info.text = text;
            continue;
        }
        int32_t number = 0;
        if (!ParseInt32(text, number)) {
            errors.push_back(std::string(IsDecimalText(text) ? "Failed to get data for '"
                                                             : "Invalid data type for '") +
                             info.name + "'");
            AssignDefault(settings, info);
            continue;
        }
        if (!IsAllowed(info, number)) {
            errors.push_back(NotAllowedMessage(info, text, info.name));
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
    const std::string prefix = std::string(SettingsGroups().front()) + "/";
    if (full.compare(0, prefix.size(), prefix) != 0) return "";
    return full.substr(prefix.size());
}

}  // namespace

std::vector<std::string> LoadSettings(RunSettings& settings, QSettings& store) {
    // Every stored value by its full key. A lookup by group and name misses values of a
    // hand-written INI file whose [Software/Pembrask] section follows one of its subsections;
    // the list of all keys is always complete.
    // Of a store that is no text nothing is taken, whatever Qt made of its bytes.
    // A value in the store's layout ([Software/Pembrask/BLAST]) goes before one written
    // plainly ([BLAST]), as a workspace's file written by hand may hold it.
    const std::string unreadable = StoreProblem(store);
    std::map<std::string, QVariant> stored;
    std::map<std::string, QVariant> plain;
    for (const QString& key : unreadable.empty() ? store.allKeys() : QStringList()) {
        const std::string full = key.toStdString();
        const std::string byKey = KeyOfStored(full);
        if (!byKey.empty()) {
            stored[byKey] = store.value(key);
        } else if (FindSetting(full)) {
            plain[full] = store.value(key);
        }
    }
    stored.insert(plain.begin(), plain.end());
    std::vector<std::string> errors;
    if (!unreadable.empty()) errors.push_back(unreadable);
    for (std::string& error : DamagedLines(store)) errors.push_back(std::move(error));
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
    if (const std::string unreadable = StoreProblem(file); !unreadable.empty()) {
        throw Error(unreadable.substr(0, unreadable.find("; every setting")));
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
    // A value written plainly by hand would stand beside the one stored now: it goes.
    for (const SettingInfo& info : SettingsTable()) store.remove(QString::fromStdString(SettingKey(info)));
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

}  // namespace pembrask
