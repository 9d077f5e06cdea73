#pragma once

// The main window: the run's buttons, labels and progress bar, the result tree with the pane
// that explains its selected line, the status bar and the menus.
//
// "Run" starts a ProbeRun on a thread of its own and returns at once; what the run reports
// comes back through a RunPresenter and is shown here, in the window's own words. During a
// run "Start" serves as "Slower"/"Faster", and "Stop" lets the searches alive finish.
// Outside a run "Start" stays disabled: the output files are closed then, and only "Run"
// opens them anew.

#include <QMainWindow>
#include <memory>

#include "app/RunPresenter.h"
#include "pipeline/run/ProbeRun.h"
#include "pipeline/run/ReportsFolder.h"
#include "settings/RunSettings.h"

class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSettings;
class QSplitter;
class QStatusBar;
class QTreeWidget;
class ExplanationPane;
class ParametersDialog;
class ResultTreeDelegate;
class ResultTreeView;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Loads the settings from store into settings; both must outlive the window.
    MainWindow(pembrask::RunSettings& settings, QSettings& store, QWidget* parent = nullptr);
    ~MainWindow() override;

    void SetParametersDialog(ParametersDialog* dialog) { parametersDialog_ = dialog; }
    ParametersDialog* Parameters() const { return parametersDialog_; }

    pembrask::RunSettings& Settings() { return settings_; }
    QSettings& Store() { return store_; }

    // At the window's start: when the files the settings name are not found, says which and
    // offers to make a workspace (and open Pembrask in it) or to open Parameters.
    void OfferWorkspaceIfUnresolved();

    // Options > Parameters, Results > Open Report and Help > Manual.
    void OpenParameters();
    void OpenReport();
    void OpenManual();

    // The run commands.
    void StartRun();              // "Run"
    // "Judge Again": the last run's probes judged with the current settings from the reports
    // it kept, without searching.
    void JudgeAgain();
    void JudgeAgainFrom(bool searchMissing);
    // After a judging again refused for probes without a kept report: names them and offers
    // to search them first. False when that was not why the run failed.
    bool OfferToSearchMissing();
    void ToggleSearchPriority();  // "Slower"/"Faster": the priority of the searches to come
    void StopRun();               // "Stop"

    // The current or last run; null before the first.
    pembrask::ProbeRun* Run() { return run_.get(); }
    bool RunBusy() const;
    // What the run reports to; any thread may call it.
    pembrask::RunObserver& Presenter() { return *presenter_; }
    // Closes the window for a SIGTERM or SIGHUP: as its close button does, but with the run's
    // searches ended at once (nobody may be there to wait for them) and any dialog shut.
    void CloseBySignal();

    // The window works in a workspace whose own file holds its settings: its title says so.
    void ShowWorkspace(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPanel();
    void BuildTree();
    void BuildStatusBar();
    void BuildMenus();

    void ConnectAndLoadSettings();
    bool MayClose();
    // The status panel and the explanation pane follow the selected node.
    void ShowSelectedStatus();
    // A fresh folder for the reports of the run about to start, into options; or, when the
    // temporary folder has too little room, none, and the words that say so.
    QString KeepReports(pembrask::RunOptions& options);
    // What every run clears and locks before it starts.
    void PrepareForRun();
    void StartRunWith(const pembrask::RunOptions& options, const QString& notKept);

    // Shows what the run reported last.
    void ShowRun(const RunSnapshot& shown);
    void ShowProgress(int64_t maximum, int64_t position);
    void EndRun(const pembrask::RunEnd& end);
    // Adds lines to the run panel's notes, in sight until the next run.
    void ShowNotices(const std::vector<std::string>& notices);
    // The run's report beside its passed-probe file, which Results > Open Report opens.
    void WriteReport(const pembrask::RunEnd& end);

    pembrask::RunSettings& settings_;
    QSettings& store_;
    ParametersDialog* parametersDialog_ = nullptr;
    ResultTreeDelegate* treeDelegate_ = nullptr;
    std::unique_ptr<ResultTreeView> treeView_;
    RunPresenter* presenter_ = nullptr;
    // The reports the current run keeps for the explanation pane; removed with the next run
    // or the window. Declared before the run, which writes into it, so that it goes after.
    std::unique_ptr<pembrask::ReportsFolder> keptReports_;
    std::unique_ptr<pembrask::ProbeRun> run_;
    bool running_ = false;         // from "Run" until the window has shown the run's end
    bool searchesSlowed_ = false;  // "Faster" shown: the children run ten nice steps lower
    bool searchingShown_ = false;  // the passes' labels and buttons are up
    bool closePending_ = false;    // closing was asked for during a run

    // The widgets; their object names are in app/WidgetNames.h.
    QFrame* runPanel_ = nullptr;
    QPushButton* runButton_ = nullptr;    // "Run"
    QPushButton* speedButton_ = nullptr;  // "Start", "Slower"/"Faster" during a run
    QPushButton* stopButton_ = nullptr;   // "Stop"
    QLabel* passLabel_ = nullptr;         // "Loop 2"
    QLabel* rateLabel_ = nullptr;         // probes a second
    QLabel* phaseLabel_ = nullptr;        // what the run is doing
    QLabel* phaseDetailLabel_ = nullptr;  // how far it has come
    QLabel* runEndLabel_ = nullptr;       // how the last run ended, with its counts
    QLabel* noticeLabel_ = nullptr;       // what the run says once of itself
    QString workspace_;                   // the workspace whose file holds the settings
    QProgressBar* progressBar_ = nullptr;
    QSplitter* treeSplitter_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    ExplanationPane* explanationPane_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* countsPanel_ = nullptr;  // genes passed and failed
    QLabel* statusPanel_ = nullptr;  // the selected node's status
    QMenu* optionsMenu_ = nullptr;
    QAction* parametersAction_ = nullptr;
    QMenu* resultsMenu_ = nullptr;
    QAction* reportAction_ = nullptr;
    QAction* judgeAgainAction_ = nullptr;
    QString reportPath_;  // the last report written, absolute; empty before the first
    QMenu* helpMenu_ = nullptr;
    QAction* manualAction_ = nullptr;
};
