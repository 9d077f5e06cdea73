#pragma once

// The parameters dialog: the one place where the user changes the run settings. Created
// hidden at start-up; its controls are filled once and keep what the user left in them, so
// a cancelled edit is still there the next time the dialog opens.

#include <QDialog>
#include <QFileDialog>
#include <functional>
#include <vector>

#include "settings/TypesProj.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QTabWidget;
class QToolButton;
class RadioGroup;

class TForm2 : public QDialog {
    Q_OBJECT

public:
    // Shows a file dialog that is ready to go and says whether the user confirmed it.
    using FileDialogRunner = std::function<bool(QFileDialog& dialog)>;

    TForm2(pembrask::RunSettings& settings, QSettings& store, QWidget* parent = nullptr);

    // Tests answer the browse dialogs here instead of waiting on a modal one.
    void SetFileDialogRunner(FileDialogRunner runner) { runFileDialog_ = std::move(runner); }

private:
    // A number field and the setting it edits (its key in the settings table).
    struct NumberField {
        QLineEdit* edit;
        const char* key;
        bool belowHundred;  // a "Probe Pos": the rules need some probe left before it
    };

    void BuildGeneralTab();
    void BuildSpecificityTab();
    void BuildEfficiencyTab();
    void BuildBlastTab();
    void AddPages();
    void BuildButtons();

    void FormCreate();
    void Button1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void ComboBox1Change();

    void Browse(QLineEdit* field, QFileDialog::AcceptMode mode, const QString& dialogName);
    // The number fields in the order "Ok" checks and assigns them.
    std::vector<NumberField> NumberFields() const;
    // Checks every number field before anything is assigned; on the first bad one, tells the
    // user, puts the cursor there and answers false.
    bool CheckNumberFields();
    void Refuse(QLineEdit* field, const std::string& message);

    QLineEdit* NewTextField(const char* name, QWidget* page);
    // Wide enough for `widest`; the rule numbers need no more than the design's 25 pixels.
    QLineEdit* NewNumberField(const char* name, QWidget* page, int32_t widest = 0);
    QToolButton* NewBrowseButton(const char* name, QWidget* page);

    pembrask::RunSettings& settings_;
    QSettings& store_;
    FileDialogRunner runFileDialog_;
    qreal scale_ = 1.0;  // our font's width against the 8-point design font

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabGeneral = nullptr;
    QWidget* TabSpecificity = nullptr;
    QWidget* TabEfficiency = nullptr;
    QWidget* TabBlast = nullptr;

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QCheckBox* CheckBox2 = nullptr;

    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    RadioGroup* RadioGroup2 = nullptr;

    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    RadioGroup* RadioGroup1 = nullptr;

    QLineEdit* Edit10 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    // How the searches run: "Probes per Search", "Concurrent Searches", "Cluster" (this
    // machine or SLURM) and "Cluster Options", below the design's fields.
    QLineEdit* Edit15 = nullptr;
    QLineEdit* Edit16 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label17 = nullptr;
    QLineEdit* Edit17 = nullptr;

    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
