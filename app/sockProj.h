#pragma once

// The main window: the run's buttons, labels and progress bar, the result tree, the status
// bar and the menus.
//
// "Run" starts a ProbeRun on a thread of its own and returns at once; what the run reports
// comes back through a RunPresenter and is shown here, in the window's own words. During a
// run "Start" serves as "Slower"/"Faster", and "Stop" lets the searches alive finish.
// Outside a run "Start" stays disabled: the output files are closed then, and only "Run"
// opens them anew.

#include <QMainWindow>
#include <memory>

#include "app/RunPresenter.h"
#include "pipeline/ProbeRun.h"
#include "pipeline/ResultTree.h"
#include "settings/TypesProj.h"

class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSettings;
class QStatusBar;
class QTreeWidget;
class TForm2;
class TreeDrawDelegate;
class TreeViewAdapter;

namespace pembrask {
struct NodeMark;
}

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Loads the settings from store into settings; both must outlive the window.
    TForm1(pembrask::RunSettings& settings, QSettings& store, QWidget* parent = nullptr);
    ~TForm1() override;

    void SetParametersDialog(TForm2* dialog) { parametersDialog_ = dialog; }
    TForm2* ParametersDialog() const { return parametersDialog_; }

    pembrask::RunSettings& Settings() { return settings_; }
    QSettings& Store() { return store_; }
    pembrask::ResultTree& Tree();

    void Parameters1Click();
    void Manualdoc1Click();

    // The run commands.
    void Button4Click();  // "Run"
    void PauseClick();    // "Slower"/"Faster"
    void Button2Click();  // "Stop"

    // The current or last run; null before the first.
    pembrask::ProbeRun* Run() { return run_.get(); }
    bool RunBusy() const;
    // What the run reports to; any thread may call it.
    pembrask::RunObserver& Presenter() { return *presenter_; }

    // The window's components, by the names the tests know them by.
    QFrame* Panel1 = nullptr;
    QPushButton* Button4 = nullptr;  // "Run"
    QPushButton* Button3 = nullptr;  // "Start", "Slower"/"Faster" during a run
    QPushButton* Button2 = nullptr;  // "Stop"
    QLabel* Label1 = nullptr;        // pass number
    QLabel* Label2 = nullptr;        // job rate
    QLabel* Label3 = nullptr;        // phase
    QLabel* Label4 = nullptr;        // phase detail and counts
    QProgressBar* ProgressBar1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;  // passed and failed counts
    QLabel* StatusPanel1 = nullptr;  // verdict of the selected node
    QMenu* Option1 = nullptr;
    QAction* Parameters1 = nullptr;
    QMenu* H1 = nullptr;
    QAction* Manualdoc1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPanel();
    void BuildTree();
    void BuildStatusBar();
    void BuildMenus();

    void FormCreate();
    bool FormCloseQuery();
    // The selected node has been drawn or newly selected: panel 1 follows its verdict.
    void TreeView1GetSelectedIndex(pembrask::NodeMark& mark);
    void TreeView1SelectionChanged();

    // Shows what the run reported last.
    void ShowRun(const RunSnapshot& shown);
    void ShowProgress(int64_t maximum, int64_t position);
    void EndRun(const pembrask::RunEnd& end);

    pembrask::RunSettings& settings_;
    QSettings& store_;
    TForm2* parametersDialog_ = nullptr;
    TreeDrawDelegate* treeDelegate_ = nullptr;
    TreeViewAdapter* treeAdapter_ = nullptr;
    RunPresenter* presenter_ = nullptr;
    std::unique_ptr<pembrask::ProbeRun> run_;
    bool running_ = false;         // from "Run" until the window has shown the run's end
    bool speedToggle_ = false;     // "Faster" shown: the children run ten nice steps lower
    bool searchingShown_ = false;  // the passes' labels and buttons are up
    bool closePending_ = false;    // closing was asked for during a run
};
