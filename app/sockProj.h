#pragma once

// The main window: the run's buttons, labels and progress bar, the result tree, the status
// bar and the menus. It shows what preparation and the run controller report through
// RunView, and keeps the lock that the jobs share while they write the output files.
//
// "Run" prepares the probe table and runs the whole check through the run controller, which
// keeps the window answering meanwhile; during a run "Start" serves as "Slower"/"Faster",
// and "Stop" lets the searches alive finish. Outside a run "Start" stays disabled: the
// output files are closed then, and only "Run" opens them anew.

#include <QElapsedTimer>
#include <QMainWindow>
#include <memory>
#include <mutex>

#include "pipeline/HashInit.h"
#include "pipeline/ResultTree.h"
#include "pipeline/RunController.h"
#include "pipeline/RunView.h"
#include "settings/TypesProj.h"

class QAbstractEventDispatcher;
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

class TForm1 : public QMainWindow, public pembrask::RunView {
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
    pembrask::RunView& View() { return *this; }
    std::recursive_mutex& OutputLock() { return outputLock_; }

    void Parameters1Click();
    void Manualdoc1Click();

    // The run commands.
    void Button4Click();  // "Run"
    void PauseClick();    // "Slower"/"Faster"
    void Button2Click();  // "Stop"
    pembrask::RunController& Controller() { return *controller_; }

    // RunView, on the window's own controls.
    void SetLabel(pembrask::ViewLabel label, const std::string& text) override;
    void ShowLabel(pembrask::ViewLabel label, bool visible) override;
    void SetProgressMaximum(int32_t maximum) override;
    void SetProgressPosition(int32_t position) override;
    void StepProgress(int32_t by) override;
    void ShowProgress(bool visible) override;
    void SetOptionsEnabled(bool enabled) override;
    void SetCounts(const std::string& text) override;
    void SetRunButtons(bool running) override;
    void SetSpeedCaption(const std::string& caption) override;
    void SetRunEnabled(bool enabled) override;
    void ProcessEvents() override;
    void WaitForEvents() override;
    void Wake() override;

    // The window's components, by the names the tests and the run controller know them by.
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
    void FormClose();
    // The selected node has been drawn or newly selected: panel 1 follows its verdict.
    void TreeView1GetSelectedIndex(pembrask::NodeMark& mark);
    void TreeView1SelectionChanged();

    QLabel* LabelFor(pembrask::ViewLabel label) const;

    std::recursive_mutex outputLock_;
    pembrask::GeneTable table_;
    std::unique_ptr<pembrask::RunController> controller_;
    bool closePending_ = false;  // closing was asked for during a run
    pembrask::RunSettings& settings_;
    QSettings& store_;
    TForm2* parametersDialog_ = nullptr;
    TreeDrawDelegate* treeDelegate_ = nullptr;
    TreeViewAdapter* treeAdapter_ = nullptr;
    QAbstractEventDispatcher* dispatcher_ = nullptr;
    QElapsedTimer sinceEvents_;
};
