#pragma once

// The parameters dialog: the one place where the user changes the run settings. Created
// hidden at start-up; its controls are filled once and keep what the user left in them, so
// a cancelled edit is still there the next time the dialog opens.

#include <QDialog>
#include <QFileDialog>
#include <functional>
#include <vector>

#include "settings/RunSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QTabWidget;
class QToolButton;
class RadioGroup;

class ParametersDialog : public QDialog {
    Q_OBJECT

public:
    // Shows a file dialog that is ready to go and says whether the user confirmed it.
    using FileDialogRunner = std::function<bool(QFileDialog& dialog)>;

    ParametersDialog(pembrask::RunSettings& settings, QSettings& store, QWidget* parent = nullptr);

    // Tests answer the browse dialogs here instead of waiting on a modal one.
    void SetFileDialogRunner(FileDialogRunner runner) { runFileDialog_ = std::move(runner); }

private:
    // A number field and the setting it edits.
    struct NumberField {
        QLineEdit* edit;
        int32_t pembrask::RunSettings::*setting;
    };

    void BuildGeneralTab();
    void BuildSpecificityTab();
    void BuildSensitivityTab();
    void BuildBlastTab();
    void AddPages();
    void BuildButtons();

    void FillFields();
    void AcceptEdits();
    void BrowseOutputFile();
    void BrowseProbeTable();
    void BrowseFailedFile();
    void BrowseBlastLocation();
    void BrowseDatabase();
    void ClusterChanged();

    // Fills the field with the file the user confirms, made absolute; nameOf, when given,
    // turns the file chosen into what the field holds.
    void Browse(QLineEdit* field, QFileDialog::AcceptMode mode, const QString& dialogName,
                const std::function<QString(const QString&)>& nameOf = {});
    // The number fields in the order "Ok" checks and assigns them.
    std::vector<NumberField> NumberFields() const;
    // Checks every number field before anything is assigned; on the first bad one, tells the
    // user, puts the cursor there and answers false.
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
    QWidget* generalPage_ = nullptr;
    QWidget* specificityPage_ = nullptr;
    QWidget* sensitivityPage_ = nullptr;
    QWidget* blastPage_ = nullptr;

    QLineEdit* outputFileEdit_ = nullptr;
    QLineEdit* probeTableEdit_ = nullptr;
    QLineEdit* failedFileEdit_ = nullptr;
    QCheckBox* hitSummaryCheck_ = nullptr;

    QLineEdit* fiveEndMatchesEdit_ = nullptr;
    QLineEdit* specificityProbePosEdit_ = nullptr;
    QLineEdit* threeEndMatchesEdit_ = nullptr;
    QLineEdit* longestContigEdit_ = nullptr;
    RadioGroup* specificityStrand_ = nullptr;

    QLineEdit* totalMismatchesEdit_ = nullptr;
    QLineEdit* sensitivityProbePosEdit_ = nullptr;
    QLineEdit* probePosMismatchesEdit_ = nullptr;
    RadioGroup* sensitivityStrand_ = nullptr;

    QLineEdit* blastLocationEdit_ = nullptr;
    QLineEdit* databaseEdit_ = nullptr;
    QCheckBox* allProbesCheck_ = nullptr;
    QCheckBox* dualProcessorCheck_ = nullptr;
    QCheckBox* firstHitGeneCheck_ = nullptr;
    // How the searches run: "Probes per Search", "Concurrent Searches", "Cluster" (this
    // machine or SLURM) and "Cluster Options", below the first four fields.
    QLineEdit* probesPerSearchEdit_ = nullptr;
    QLineEdit* concurrentSearchesEdit_ = nullptr;
    QComboBox* clusterCombo_ = nullptr;
    QLabel* clusterOptionsLabel_ = nullptr;
    QLineEdit* clusterOptionsEdit_ = nullptr;

    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
