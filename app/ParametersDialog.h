#pragma once

// The parameters dialog: the one place where the user changes the run settings. Created
// hidden at start-up; its controls are filled once and keep what the user left in them, so
// a cancelled edit is still there the next time the dialog opens.
//
// Its fields are made from the rows of the settings table (settings/RunSettings.h): each row
// names its sheet, its line there, its kind of widget and the widget's object name. A setting
// added to the table comes with its field, its check on "Ok" and its place in the Tab order.

#include <QDialog>
#include <QFileDialog>
#include <functional>
#include <vector>

#include "settings/RunSettings.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QTabWidget;
class QToolButton;

class ParametersDialog : public QDialog {
    Q_OBJECT

public:
    // Shows a file dialog that is ready to go and says whether the user confirmed it.
    using FileDialogRunner = std::function<bool(QFileDialog& dialog)>;

    ParametersDialog(pembrask::RunSettings& settings, QSettings& store, QWidget* parent = nullptr);

    // Tests answer the browse dialogs here instead of waiting on a modal one.
    void SetFileDialogRunner(FileDialogRunner runner) { runFileDialog_ = std::move(runner); }

private:
    // A setting's widget (a QLineEdit, QCheckBox, RadioGroup or QComboBox, as its row says),
    // its caption label and its browse button, where it has them.
    struct Field {
        const pembrask::SettingInfo* info;
        QWidget* widget;
        QLabel* label;
        QToolButton* browse;
    };
    struct Sheet;

    void BuildSheet(const Sheet& sheet);
    void AddField(const pembrask::SettingInfo& info, QWidget* page, const Sheet& sheet);
    void PlaceLine(const std::vector<const Field*>& line, QGridLayout* grid, int& row,
                   const Sheet& sheet);
    void AddOrientationNote(QWidget* page, QGridLayout* grid, int row);
    // Links the sheet's fields in the order the Tab key walks them.
    void ChainTabOrder(pembrask::SettingPage page);
    void BuildButtons();

    const Field& FieldOf(const pembrask::SettingInfo& info) const;
    void FillFields();
    void AcceptEdits();
    // Greys out the fields that matter only while another setting is not empty.
    void FollowOnlyWith();

    // Fills the field with the file the user confirms, made absolute; nameOf, when given,
    // turns the file chosen into what the field holds.
    void Browse(QLineEdit* field, QFileDialog::AcceptMode mode, const QString& dialogName,
                const std::function<QString(const QString&)>& nameOf = {});
    // Checks every number field, sheet by sheet from the top, before anything is assigned; on
    // the first bad one, tells the user, puts the cursor there and answers false.
    bool CheckNumberFields();
    void Refuse(QLineEdit* field, const std::string& message);

    QLineEdit* NewTextField(const char* name, QWidget* page);
    // Wide enough for `widest`; the rule numbers need no more than 25 pixels at scale 1.
    QLineEdit* NewNumberField(const char* name, QWidget* page, int32_t widest = 0);
    QToolButton* NewBrowseButton(const char* name, QWidget* page);

    pembrask::RunSettings& settings_;
    QSettings& store_;
    FileDialogRunner runFileDialog_;
    qreal scale_ = 1.0;  // our font's average character width against 5 pixels

    QTabWidget* pages_ = nullptr;
    std::vector<Field> fields_;       // sheet by sheet, from the top
    QWidget* lastTabStop_ = nullptr;  // the last field Tab reaches on the last sheet

    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
