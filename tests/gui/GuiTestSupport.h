#pragma once

// What the window tests share: widgets found by name with a failure that names the missing
// one, a settings file of their own, and a watcher that answers modal windows.

#include <QMessageBox>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>

#include "app/WidgetNames.h"
#include "settings/RunSettings.h"

// The settings' fields are named by their field of RunSettings:
// widget_names::SettingField(&RS::BlastDataLib).
using RS = pembrask::RunSettings;

// A widget's object name, from its constant in widget_names or its setting's row.
inline QString ObjectName(const char* name) {
    return QString::fromLatin1(name);
}

// FIND(var, Type, root, widget_names::kRole) (or a setting's widget_names::SettingField(...)): var
// is the child of root with that object name, or the test fails saying which one is missing.
#define FIND(var, Type, root, name)                         \
    auto* var = (root)->findChild<Type*>(ObjectName(name)); \
    QVERIFY2(var != nullptr, qPrintable(QStringLiteral("no " #Type " named ") + ObjectName(name)))

// The child of root with that object name; the test program stops when there is none.
template <typename Type>
Type* Widget(const QObject* root, const char* name) {
    auto* widget = root->findChild<Type*>(ObjectName(name));
    if (!widget) qFatal("no widget named %s", name);
    return widget;
}
template <typename Type, typename Owner>
Type* Widget(const std::unique_ptr<Owner>& root, const char* name) {
    return Widget<Type>(root.get(), name);
}

// A settings store in a temporary INI file, with the settings it loads into.
class TempStore {
public:
    // The store's file, relative to a fresh temporary folder.
    explicit TempStore(const QString& fileName = QStringLiteral("Pembrask.ini"));
    QSettings& Store() { return *store_; }
    QString Path() const { return dir_.filePath(fileName_); }
    QString Dir() const { return dir_.path(); }
    // Writes one stored value, "Group/Name" under "Software/Pembrask".
    void Put(const QString& key, const QString& value);
    // Every stored key with its value, read fresh from the file.
    QMap<QString, QString> Stored() const;

    pembrask::RunSettings settings;

private:
    QTemporaryDir dir_;
    QString fileName_;
    std::unique_ptr<QSettings> store_;
};

// One message box as the user would have seen it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Polls for modal windows while a test runs: message boxes are recorded and answered with
// OK; any other modal window is handed to the next queued action.
class ModalWatcher : public QObject {
public:
    using Action = std::function<void(QWidget* modal)>;

    ModalWatcher();
    void Then(Action action) { actions_.push_back(std::move(action)); }
    // The button that answers a box without OK (a question); by default the box is rejected.
    void AnswerWith(QMessageBox::StandardButton button) { answer_ = button; }
    const QList<SeenBox>& Boxes() const { return boxes_; }
    void ClearBoxes() { boxes_.clear(); }
    int PendingActions() const { return static_cast<int>(actions_.size()); }

private:
    void Poll();

    QTimer timer_;
    QList<SeenBox> boxes_;
    std::deque<Action> actions_;
    int idleTicks_ = 0;
    QMessageBox::StandardButton answer_ = QMessageBox::NoButton;
};
